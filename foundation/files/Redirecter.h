#pragma once
// CORVRedirecter: runs a program as a child process whose standard output and
// standard error go into a pipe, reads that output on a reader thread and
// hands every chunk to a target, then tells the target the exit code.
//
// The child is started without a shell (platform/Spawn.h), detached from any
// terminal, with standard input on a pipe that nobody writes. The command
// line is split into arguments (SplitCommandLine); the application path is
// the first argument, and a first token naming the application is dropped.
//
// The parent closes its copies of the child's pipe ends once the child runs,
// so the reader sees the end of the output when the child (and whoever
// inherited the pipe) has ended. The waiter waits for the reader to finish
// before it reports the exit: every chunk comes before the one exit call and
// nothing comes after it. When a process that inherited the pipe keeps it
// open, the waiter stops the reader after kReaderGrace, once what is in the
// pipe has been handed on, and reports the exit anyway.
//
// Exit codes: the child's exit status; 128 + the signal for a child ended by
// a signal; 0 after Terminate (or the destructor) ended it.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Receives a run's output and exit. Calls come from the redirecter's threads,
// one at a time, never concurrently; the target must not call Run, Reset or
// the destructor of its redirecter from them.
class IRedirecterTarget {
public:
    virtual ~IRedirecterTarget() = default;
    // byteCount bytes were read; text holds them and ends early at a NUL
    // byte. Valid only during the call.
    virtual void OnOutput(std::uint32_t byteCount, const char* text) = 0;
    virtual void OnExit(std::uint32_t exitCode) = 0;
};

// Splits a command line: blanks (space, tab) separate arguments, double
// quotes group (and give an empty argument when nothing is between them),
// a backslash before a double quote escapes it; 2n backslashes before a
// quote give n and the quote groups, 2n + 1 give n and a literal quote;
// other backslashes stay as they are.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The child's arguments: the application, then the tokens of the command
// line without a first one that names the application (same path, or same
// file name).
std::vector<std::string> ChildArguments(const std::string& application, const std::string& commandLine);

class CORVRedirecter {
public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::chrono::milliseconds kReaderGrace{250};

    CORVRedirecter() = default;
    // Ends a child that is still recorded (reported as 0) and waits for the
    // run's threads.
    virtual ~CORVRedirecter();
    CORVRedirecter(const CORVRedirecter&) = delete;
    CORVRedirecter& operator=(const CORVRedirecter&) = delete;

    // 1 and stored when FileExists finds the path; 0 keeping the old one.
    int SetApplication(const std::string& path);
    int SetCommandLine(const std::string& text);
    // Stores the folder; 1 when it is a directory.
    int SetWorkingFolder(const std::string& path);

    // 1 when the child was started (and, with a target, both threads as
    // well). Pipes made before a failed start stay open until Reset.
    int Run(IRedirecterTarget* target);
    // Ends a running child; always 1.
    int Terminate();
    // Forgets the child (it is reaped aside when it ends) and releases the
    // run: stops the reader, closes the pipes, clears the target. 1 when the
    // last descriptor it closed closed cleanly, 0 when that failed or nothing
    // was open. Not while a run with a target is under way.
    int Reset();
    // The two pipes only, output pipe first; 1 when both were made.
    int CreatePipes();
    // Starts the child on the pipes made before, without threads; 1 when it runs.
    int StartProcess();

    bool IsFinished() const noexcept { return m_finished.load(); }
    pid_t GetProcessId() const;

private:
    void ReaderLoop();
    void WaiterLoop();
    void Release();
    void StopReader();

    std::atomic<bool> m_finished{false};
    std::string m_application;
    std::string m_commandLine;
    std::string m_workingFolder;
    int m_inputRead = -1;
    int m_inputWrite = -1;
    int m_outputRead = -1;
    int m_outputWrite = -1;
    std::thread m_reader;
    std::thread m_waiter;
    IRedirecterTarget* m_target = nullptr;

    // The process record; the mutex orders ending the child against reaping it.
    mutable std::mutex m_processMutex;
    pid_t m_pid = 0;
    int m_processHandle = -1;
    bool m_terminated = false;

    int m_stopReader = -1;  // eventfd that wakes the reader to stop
    std::mutex m_readerMutex;
    std::condition_variable m_readerEnded;
    bool m_readerDone = true;
    std::mutex m_targetMutex;  // one target call at a time
};
