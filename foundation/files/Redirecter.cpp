/*
 * Runs a child with its output on a pipe and feeds that output to a target from two threads. Run
 * makes the pipes, spawns the child, then starts ReaderLoop, which delivers chunks, and
 * WaiterLoop, which reaps the child, joins the reader, reports the exit and releases the
 * descriptors. m_processMutex guards the pid record, m_readerMutex the reader's done flag, and
 * m_targetMutex keeps the target calls apart. The waiter sets m_finished as its last act, which
 * lets Run and Reset join it without a real wait.
 */
#include "foundation/files/Redirecter.h"

#include "foundation/files/FileHelpers.h"
#include "platform/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// 1 when the descriptor was open and closed cleanly, 0 otherwise; -1 after.
int CloseDescriptor(int& fd)
{
    if (fd < 0) return 0;
    const int rc = ::close(fd);
    // Cleared even when close fails: Linux has given up the number by then, and a second close
    // could hit a descriptor opened since.
    fd = -1;
    return rc == 0 ? 1 : 0;
}

bool MakePipe(int& readEnd, int& writeEnd)
{
    int ends[2] = {-1, -1};
    // O_CLOEXEC is set in the same call, so a program started meanwhile by another thread cannot
    // inherit a write end and hold back the end of the output.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    // Tells an empty argument from none: "" in quotes yields one empty argument, two blanks in a
    // row yield nothing.
    bool haveArgument = false;
    const std::size_t size = commandLine.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            // The whole run is counted first, because its meaning depends on what follows. Three
            // backslashes and a quote give one backslash and a literal quote.
            std::size_t end = i;
            while (end < size && commandLine[end] == '\\') ++end;
            const std::size_t count = end - i;
            haveArgument = true;
            if (end < size && commandLine[end] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    i = end;  // the escaped quote is taken
                } else {
                    i = end - 1;  // the quote groups, next round
                }
            } else {
                current.append(count, '\\');
                i = end - 1;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
            haveArgument = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (haveArgument) arguments.push_back(current);
            current.clear();
            haveArgument = false;
        } else {
            current += c;
            haveArgument = true;
        }
    }
    // The last argument has no blank after it. An unclosed quote simply ends with the text.
    if (haveArgument) arguments.push_back(current);
    return arguments;
}

std::vector<std::string> ChildArguments(const std::string& application, const std::string& commandLine)
{
    std::vector<std::string> tokens = SplitCommandLine(commandLine);
    std::vector<std::string> arguments{application};
    std::size_t first = 0;
    // With application /opt/x/tool, the line "tool -v" gives /opt/x/tool and -v, while "-v" alone
    // gives the same two.
    if (!tokens.empty() && (tokens.front() == application ||
                            (!tokens.front().empty() && ExtractFileName(tokens.front()) == ExtractFileName(application))))
        first = 1;
    arguments.insert(arguments.end(), tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
    return arguments;
}

CORVRedirecter::~CORVRedirecter()
{
    // The order matters: the kill lets the waiter's waitid return, the join lets OnExit and
    // Release finish, and Reset then clears up a run that had no waiter. The target must outlive
    // this.
    if (GetProcessId() != 0) Terminate();
    if (m_waiter.joinable()) m_waiter.join();  // it reports the exit and releases the run
    Reset();
}

int CORVRedirecter::SetApplication(const std::string& path)
{
    if (!FileExists(path)) return 0;
    m_application = path;
    return 1;
}

int CORVRedirecter::SetCommandLine(const std::string& text)
{
    m_commandLine = text;
    return 1;
}

int CORVRedirecter::SetWorkingFolder(const std::string& path)
{
    m_workingFolder = path;
    return IsDirectory(path) ? 1 : 0;
}

int CORVRedirecter::Run(IRedirecterTarget* target)
{
    // Assigning to a joinable std::thread ends the program, so the waiter of the ended run is
    // joined before a new one is stored.
    if (m_waiter.joinable() && m_finished.load()) m_waiter.join();
    m_finished = false;
    if (!CreatePipes()) return 0;
    if (!StartProcess()) return 0;
    // Without a target no thread runs: m_finished stays false and the child stays recorded until
    // Reset or the destructor.
    if (!target) return 1;

    m_target = target;
    // From here on a failure returns 0 with the child already running and recorded; Terminate and
    // Reset still reach it.
    m_stopReader = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopReader < 0) return 0;
    {
        // Cleared before the thread exists; a flag still true from before would make the waiter
        // stop the new reader without its grace time.
        std::lock_guard<std::mutex> lock(m_readerMutex);
        m_readerDone = false;
    }
    try {
        m_reader = std::thread(&CORVRedirecter::ReaderLoop, this);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_readerMutex);
        m_readerDone = true;
        return 0;
    }
    try {
        // Started after the reader, which it joins. If this fails, the reader goes on until Reset
        // stops it.
        m_waiter = std::thread(&CORVRedirecter::WaiterLoop, this);
    } catch (const std::system_error&) {
        return 0;
    }
    return 1;
}

int CORVRedirecter::Terminate()
{
    std::lock_guard<std::mutex> lock(m_processMutex);
    if (m_pid != 0) {
        // Lets WaiterLoop tell this kill from a SIGKILL sent by someone else.
        m_terminated = true;
        // The child is reaped only under this lock, so its pid is still ours.
        if (!Orv::Platform::SignalProcess(m_processHandle, SIGKILL)) ::kill(m_pid, SIGKILL);
    }
    return 1;
}

int CORVRedirecter::Reset()
{
    if (m_waiter.joinable() && m_finished.load()) m_waiter.join();
    {
        std::lock_guard<std::mutex> lock(m_processMutex);
        if (m_pid != 0) Orv::Platform::ReapWhenEnded(m_pid);
        m_pid = 0;
        if (m_processHandle >= 0) ::close(m_processHandle);
        m_processHandle = -1;
    }
    // The reader must be gone before the pipes close, or it could poll a number that now belongs
    // to another file.
    StopReader();
    int last = 0;
    for (int* fd : {&m_inputRead, &m_inputWrite, &m_outputRead, &m_outputWrite})
        if (*fd >= 0) last = CloseDescriptor(*fd);
    CloseDescriptor(m_stopReader);
    m_target = nullptr;
    return last;
}

int CORVRedirecter::CreatePipes()
{
    // Pipes left by an earlier start that failed.
    for (int* fd : {&m_inputRead, &m_inputWrite, &m_outputRead, &m_outputWrite}) CloseDescriptor(*fd);
    if (!MakePipe(m_outputRead, m_outputWrite)) return 0;
    if (!MakePipe(m_inputRead, m_inputWrite)) return 0;
    return 1;
}

int CORVRedirecter::StartProcess()
{
    if (m_application.empty()) return 0;
    Orv::Platform::SpawnOptions options;
    options.program = m_application;
    options.arguments = ChildArguments(m_application, m_commandLine);
    options.workingFolder = m_workingFolder;
    options.standardInput = m_inputRead;
    // Both streams share one pipe, so the target gets them mixed in the order of the child's
    // writes.
    options.standardOutput = m_outputWrite;
    options.standardError = m_outputWrite;
    options.newSession = true;
    const Orv::Platform::SpawnedProcess child = Orv::Platform::SpawnProcess(options);
    if (!child) return 0;
    {
        std::lock_guard<std::mutex> lock(m_processMutex);
        m_pid = child.pid;
        m_processHandle = child.handle;
        m_terminated = false;
    }
    // Only the child holds its ends now: the reader sees the end of the output.
    CloseDescriptor(m_inputRead);
    CloseDescriptor(m_outputWrite);
    return 1;
}

pid_t CORVRedirecter::GetProcessId() const
{
    std::lock_guard<std::mutex> lock(m_processMutex);
    return m_pid;
}

void CORVRedirecter::ReaderLoop()
{
    // One byte more than a read can fill, for the NUL that deliver appends.
    char chunk[kChunkSize + 1];
    const auto deliver = [&](std::size_t count) {
        chunk[count] = '\0';
        std::lock_guard<std::mutex> lock(m_targetMutex);
        if (m_target) m_target->OnOutput(static_cast<std::uint32_t>(count), chunk);
    };
    for (;;) {
        pollfd fds[2] = {{m_outputRead, POLLIN, 0}, {m_stopReader, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Looked at before the pipe, so steady output cannot hold off the stop.
        if (fds[1].revents != 0) {
            // Stopped: hand on what is in the pipe now, then end.
            int pending = 0;
            if (::ioctl(m_outputRead, FIONREAD, &pending) != 0) pending = 0;
            // Only the bytes counted at the stop are read, so a process that keeps writing cannot
            // prolong this: 10000 bytes go out as 4096, 4096 and 1808.
            while (pending > 0) {
                const ssize_t got = ::read(m_outputRead, chunk,
                                           std::min<std::size_t>(kChunkSize, static_cast<std::size_t>(pending)));
                if (got <= 0) break;
                deliver(static_cast<std::size_t>(got));
                pending -= static_cast<int>(got);
            }
            break;
        }
        if (fds[0].revents == 0) continue;
        // A hang-up also leads here: read first returns what is left, then 0, which ends the loop.
        const ssize_t got = ::read(m_outputRead, chunk, kChunkSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        deliver(static_cast<std::size_t>(got));
    }
    std::lock_guard<std::mutex> lock(m_readerMutex);
    m_readerDone = true;
    m_readerEnded.notify_all();
}

void CORVRedirecter::WaiterLoop()
{
    const pid_t pid = GetProcessId();
    siginfo_t info{};
    // Wait without reaping, so that Terminate can still signal the pid.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::uint32_t exitCode = 0;
    {
        // The child has already ended, so waitpid returns at once and the lock is held briefly.
        // Terminate finds either an unreaped child or a pid of 0.
        std::lock_guard<std::mutex> lock(m_processMutex);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child that exited by itself just before the signal keeps its own exit status.
        const bool killedByUs = m_terminated && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        exitCode = killedByUs ? 0u : static_cast<std::uint32_t>(Orv::Platform::ExitCodeOfStatus(status));
        m_pid = 0;
        if (m_processHandle >= 0) ::close(m_processHandle);
        m_processHandle = -1;
    }
    {
        std::unique_lock<std::mutex> lock(m_readerMutex);
        m_readerEnded.wait_for(lock, kReaderGrace, [this] { return m_readerDone; });
    }
    // The join inside makes sure that the last OnOutput has returned before OnExit is called.
    StopReader();
    {
        std::lock_guard<std::mutex> lock(m_targetMutex);
        if (m_target) m_target->OnExit(exitCode);
    }
    // Must precede m_finished: whoever sees that flag may call Run, and a late Release would close
    // the new run's pipes.
    Release();
    m_finished = true;
}

void CORVRedirecter::StopReader()
{
    if (!m_reader.joinable()) return;
    if (m_stopReader >= 0) {
        const std::uint64_t one = 1;
        // Nobody reads the counter back, so the eventfd stays readable and the stop is seen even
        // when written before the reader polls.
        [[maybe_unused]] const ssize_t written = ::write(m_stopReader, &one, sizeof one);
    }
    m_reader.join();
}

void CORVRedirecter::Release()
{
    for (int* fd : {&m_inputRead, &m_inputWrite, &m_outputRead, &m_outputWrite}) CloseDescriptor(*fd);
    CloseDescriptor(m_stopReader);
    std::lock_guard<std::mutex> lock(m_targetMutex);
    m_target = nullptr;
}
