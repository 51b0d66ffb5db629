/*
 * Backs the tests with paths to the fixtures, scratch folders, whole-file reads and writes,
 * special directory entries, a FIFO watchdog and guards of process state. The folder and file
 * helpers throw std::runtime_error on the failures they check for, while FileSize, BindUnixSocket
 * and RunCommand report failure in their return value. MakeRefusedTargets builds its entries with
 * BindUnixSocket and WriteFileBytes. Each guard saves the old state in its constructor and puts it
 * back in its destructor, so nested guards of the same setting must end in reverse order.
 */
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::filesystem::path FixturesDir() { return QUILLMOOR_FIXTURES_DIR; }

std::filesystem::path DiscDir(const std::string& disc) { return FixturesDir() / disc / "VIDEO_TS"; }

std::filesystem::path SourceDir() { return QUILLMOOR_SOURCE_DIR; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  m_path = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders made read-only by a test must still go away.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is visited before the iterator descends into it, so its permissions are widened in
    // time for its contents to be listed.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(m_path, ec);
}

std::uint64_t FileSize(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Any error gives 0, so a missing file and an empty one look alike.
  return ec ? 0 : size;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FilesThatDiffer(const std::filesystem::path& folder, const std::filesystem::path& expected) {
  // The set merges both listings, sorted and without duplicates; subfolders are not entered.
  std::set<std::string> names;
  for (const std::filesystem::path& place : {folder, expected})
    for (const auto& entry : std::filesystem::directory_iterator(place))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  std::vector<std::string> differ;
  for (const std::string& name : names) {
    const bool both = std::filesystem::is_regular_file(folder / name) && std::filesystem::is_regular_file(expected / name);
    // The test of both sides comes first because ReadFileBytes throws on a file it cannot open.
    // With a and b against b and c, b being equal, the result is a, c.
    if (!both || ReadFileBytes(folder / name) != ReadFileBytes(expected / name)) differ.push_back(name);
  }
  return differ;
}

int BindUnixSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // The terminating null must fit too: with Linux's 108-byte sun_path, 107 characters is the
  // longest name accepted.
  if (name.size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, name.c_str());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket;
  if (socket >= 0) ::close(socket);
  return -1;
}

std::vector<NamedPath> MakeRefusedTargets(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<NamedPath> made;
  const auto fail = [](const std::string& what) { throw std::runtime_error("cannot make " + what); };
  // Made first because the link below points to it; an entry already there makes mkfifo fail, and
  // so this function throw.
  if (::mkfifo((folder / "fifo").c_str(), 0600) != 0) fail("a FIFO");
  made.push_back({"FIFO", folder / "fifo"});
  // A socket bound to a name leaves the entry when it is closed.
  const int socket = BindUnixSocket(folder / "socket");
  if (socket < 0) fail("a socket");
  ::close(socket);
  made.push_back({"socket", folder / "socket"});
  std::filesystem::create_symlink(folder / "fifo", folder / "link");
  made.push_back({"link to a FIFO", folder / "link"});
  std::filesystem::create_directory(folder / "folder");
  made.push_back({"folder", folder / "folder"});
  WriteFileBytes(folder / "read-only", {'o', 'l', 'd'});
  // Only after the write, which needs an owner's write permission.
  std::filesystem::permissions(folder / "read-only", std::filesystem::perms::owner_read);
  made.push_back({"read-only file", folder / "read-only"});
  // Without the privilege mknod fails and the row is left out, so callers get five rows or six.
  if (::mknod((folder / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    made.push_back({"character device", folder / "device"});
  return made;
}

FifoWatchdog::FifoWatchdog(std::filesystem::path fifo, std::chrono::milliseconds bound) {
  m_thread = std::thread([this, fifo = std::move(fifo), bound] {
    std::unique_lock<std::mutex> lock(m_lock);
    // The wait releases the lock; a Stop within the bound ends the thread before it touches the
    // FIFO.
    if (m_stopped.wait_for(lock, bound, [this] { return m_stop; })) return;
    // A non-blocking open of the write end succeeds only while a reader waits: then the reader's
    // open returns, and its read finds the end at once.
    while (!m_stop) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        ::close(writer);
        m_fired = true;
      }
      // Tries again every 10 ms, since a reader may arrive later; the wait also lets Stop take the
      // lock.
      m_stopped.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
    }
  });
}

FifoWatchdog::~FifoWatchdog() { Stop(); }

bool FifoWatchdog::Stop() {
  {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_stopped.notify_all();
  // Joined outside the lock, which the thread needs to wake. After the join m_fired can be read
  // without it, and a second call, such as the destructor's, returns the same answer.
  if (m_thread.joinable()) m_thread.join();
  return m_fired;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  // Drained even without an output string, so that a command that prints a lot does not block on a
  // full pipe.
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
    if (output) output->append(buf, n);
  }
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
  // A variable set to an empty string is saved as such, distinct from an unset one, which stays
  // nullopt and is removed again.
  if (const char* old = std::getenv(name)) m_saved = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (m_saved)
    ::setenv(m_name.c_str(), m_saved->c_str(), 1);
  else
    ::unsetenv(m_name.c_str());
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
  m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0) return;
  rlimit limit = m_saved;
  // Only the soft limit drops; with the hard one kept, an unprivileged process can raise it back.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  // Before the handler, so that SIGXFSZ stays ignored as long as the low limit holds.
  if (m_set) setrlimit(RLIMIT_FSIZE, &m_saved);
  std::signal(SIGXFSZ, m_savedHandler);
}

}  // namespace testsupport
