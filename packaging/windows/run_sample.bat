@echo off
rem Runs linkstat on the sample log beside it, with the report page, and opens the page.
rem   run_sample.bat [--no-open]     (--no-open leaves the page unopened, for tests)
setlocal
cd /d "%~dp0"
rem Explorer opens a zip as a folder but extracts only the file that is run from it.
if not exist linkstat.exe (
    echo Extract the whole zip first: linkstat.exe must stand beside run_sample.bat.
    pause
    exit /b 1
)
linkstat.exe --html sample.log
if errorlevel 1 exit /b 1
if /i "%~1"=="--no-open" exit /b 0
start "" "sample.l.html"
