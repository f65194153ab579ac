// The run's side of the staged files: a sink's bytes reach the temporary before it is synced,
// and the syncs of a set of outputs run side by side.
#include "app/staged_output.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include "app/reason_line.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace linkstat {
namespace {

// Whether closing the output syncs a temporary: a new name has nothing to lose and is spared
// the wait.
bool syncs_on_close(const staged_output& output) {
    return output.temporary[0] && output.replaces;
}

}  // namespace

void sync_staged_set(staged_output* const outputs[], text_sink* const sinks[], int count) {
    for (int i = 0; i < count; ++i)
        if (sink_flush(*sinks[i]) && syncs_on_close(*outputs[i])) start_writeback(sinks[i]->fd);
    auto sync_one = [&](int i) {
        staged_output& output = *outputs[i];
        output.sync_error = sync_file(sinks[i]->fd) ? 0 : errno;
        output.synced = true;
    };
    // Side by side, so that the file system commits them together rather than one by one.
    std::thread threads[max_synced_together];
    int started = 0;
    {
        interrupts_kept_from_new_threads kept;
        for (int i = 0; i < count; ++i) {
            if (sinks[i]->failed || !syncs_on_close(*outputs[i])) continue;
            try {
                if (started < max_synced_together) {
                    threads[started] = std::thread(sync_one, i);
                    ++started;
                    continue;
                }
            } catch (const std::system_error&) {
            }
            sync_one(i);  // beyond the bound, or no thread to be had: in turn, as durable
        }
    }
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

namespace linkstat {
namespace {

// Where a commit's notes about a folder go.
void say_folder_note(void* context, int file, folder_note what, int number) {
    const output_commit& commit = *static_cast<const output_commit*>(context);
    std::string folder = folder_of(*commit.names[file]);
    switch (what) {
        case folder_note::waiting:
            write_reason(commit.errors, folder, "waiting for another run that holds this folder");
            break;
        case folder_note::held:
            if (commit.unopened) commit.unopened(file);
            write_reason(commit.errors, folder,
                         "held by another process for " + std::to_string(number) + " s");
            break;
        case folder_note::stale_removed:
            write_reason(commit.errors, folder,
                         "removed " + std::to_string(number) +
                             (number == 1 ? " temporary" : " temporaries") +
                             " left by a run that was stopped");
            break;
    }
    std::fflush(commit.errors);
    if (commit.notes_said) ++*commit.notes_said;
}

}  // namespace

int commit_output_set(const output_commit& commit) {
    commit_waiting waiting{commit.wait_seconds, say_folder_note,
                           const_cast<output_commit*>(&commit)};
    return commit_staged_set(commit.outputs, commit.count, waiting);
}

std::string folder_of(const std::string& name) {
    std::size_t length = directory_length(name);
    while (length > 1 && ends_directory(name[length - 1]))
        --length;
    return length == 0 ? std::string(".") : name.substr(0, length);
}

}  // namespace linkstat
