// The run's side of the staged files: a sink's bytes reach the temporary before it is synced,
// and the syncs of a set of outputs run side by side.
#include "app/staged_output.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/files.h"

namespace linkstat {
namespace {

// Whether closing the output syncs a temporary: a new name has nothing to lose and is spared
// the wait.
bool syncs_on_close(const staged_output& output) {
    return output.temporary[0] && output.replaces;
}

}  // namespace

void sync_staged_set(staged_output* const outputs[], text_sink* const sinks[], int count) {
    int waiting[max_staged_outputs];
    int n = 0;
    for (int i = 0; i < count && n < max_staged_outputs; ++i) {
        if (!sink_flush(*sinks[i]) || !syncs_on_close(*outputs[i])) continue;
        start_writeback(sinks[i]->fd);
        waiting[n++] = i;
    }
    auto sync_one = [&](int k) {
        staged_output& output = *outputs[waiting[k]];
        output.sync_error = sync_file(sinks[waiting[k]]->fd) ? 0 : errno;
        output.synced = true;
    };
    // Side by side, so that the file system commits them together rather than one by one.
    std::thread threads[max_staged_outputs];
    for (int k = 1; k < n; ++k) {
        try {
            threads[k] = std::thread(sync_one, k);
        } catch (const std::system_error&) {
            sync_one(k);  // no thread to be had: in turn, as durable
        }
    }
    if (n > 0) sync_one(0);
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
}

bool close_staged(staged_output& output, text_sink& sink) {
    bool good = sink_flush(sink);
    if (!good) output.error = sink.error;
    if (good && syncs_on_close(output)) {
        int error = output.synced ? output.sync_error : sync_file(sink.fd) ? 0 : errno;
        if (error != 0) {
            output.error = error;
            good = false;
        }
    }
    if (!sink_close(sink)) {
        if (good) output.error = errno;
        good = false;
    }
    return good;
}

}  // namespace linkstat
