@echo off
rem Runs linkstat on the sample log beside it, with the report page, and opens the page.
rem   run_sample.bat [--no-open]     (--no-open leaves the page unopened, for tests)
setlocal
cd /d "%~dp0"
linkstat.exe --html sample.log
if errorlevel 1 exit /b 1
if /i "%~1"=="--no-open" exit /b 0
start "" "sample.l.html"
