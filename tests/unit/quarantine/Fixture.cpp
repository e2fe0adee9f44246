/*
 * Backs the quarantine tests with places, files and checks that plain calls do not give. A test
 * environment registered at start-up moves the process into a private mount namespace, and the
 * bind mounts and tmpfs mounts made later depend on that step and on its stored result. The file
 * helpers reach a path through its parent folder's descriptor, so the length of the whole path
 * does not limit them. The Expect functions then compare a file, or the store's entries and
 * folder, with what the test wrote.
 */
#include "tests/unit/quarantine/Fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <glib.h>
#include <gtest/gtest.h>

#include "quarantine/FileOps.h"

namespace qtest {

namespace {

using quarantine::detail::Fd;
using quarantine::detail::OpenParent;

// The stream buffers the text, so a refusal by the kernel may show only when close() flushes it.
// That is why fail() is asked after close() and not before.
bool WriteProc(const char* file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  out.close();
  return !out.fail();
}

// Enters a mount namespace of this process's own, once; "" on success,
// else why not. Mounts made there vanish with the process.
const std::string& PrivateNamespace() {
  // The lambda runs on the first call only; later calls get the stored answer, so a failure is not
  // tried again.
  static const std::string reason = [] {
    // The ids are read before unshare(): in a new user namespace without a map, geteuid() and
    // getegid() would return the overflow id instead.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
      if (unshare(CLONE_NEWNS) != 0)
        return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else {
      // Unprivileged: a user namespace of our own grants the right to
      // mount, with our own ids mapped to themselves.
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("unshare(CLONE_NEWUSER|CLONE_NEWNS): ") + std::strerror(errno);
      // The order matters: the kernel lets an unprivileged process write gid_map only after
      // setgroups is denied. For uid 1000 the map is "1000 1000 1": inside id 1000 is outside id
      // 1000, for a range of one.
      if (!WriteProc("/proc/self/setgroups", "deny") ||
          !WriteProc("/proc/self/uid_map",
                     std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
          !WriteProc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return std::string("cannot map the ids in the user namespace");
    }
    // A new mount namespace keeps the sharing of the mounts it copied. Without this, mounts made
    // by the tests could spread to the namespace the process came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("making the mounts private: ") + std::strerror(errno);
    return std::string();
  }();
  return reason;
}

constexpr unsigned long kMountFlags = MS_NOSUID | MS_NODEV;

// Enters the namespace before any test opens a folder: to rename(), a
// folder opened outside and one opened inside are on different mounts,
// even on one file system, and "same file system" cases would cross.
class NamespaceEnvironment : public ::testing::Environment {
 public:
  // The reason is dropped here because a failure is no error yet; BindMount and OtherFs ask again
  // and report it.
  void SetUp() override { PrivateNamespace(); }
};

// Registered while globals are initialised, so before the tests run. Google Test owns the object
// and deletes it.
[[maybe_unused]] ::testing::Environment* const g_namespace =
    ::testing::AddGlobalTestEnvironment(new NamespaceEnvironment);

}  // namespace

BindMount::BindMount(const std::string& from, const std::string& to) {
  if (!PrivateNamespace().empty()) {
    reason_ = PrivateNamespace();
  } else if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    reason_ = std::string("bind mount: ") + std::strerror(errno);
  } else {
    // Set only after the mount succeeded: ok() and the destructor both take a non-empty path as
    // "mounted".
    path_ = to;
  }
}

BindMount::~BindMount() {
  if (!path_.empty()) umount2(path_.c_str(), MNT_DETACH);
}

// Tries a tmpfs first and falls back to /dev/shm when the namespace or the mount fails. After a
// successful fallback reason_ still tells why there is no tmpfs, so ok() and not reason_ decides
// whether the object can be used.
OtherFs::OtherFs(std::uint64_t size) {
  const std::string& ns = PrivateNamespace();
  if (ns.empty()) {
    mountPoint_ = std::make_unique<testsupport::TempDir>("vt-q-otherfs");
    std::string options = "mode=0700";
    if (size) options += ",size=" + std::to_string(size);
    if (mount("tmpfs", mountPoint_->path().c_str(), "tmpfs", kMountFlags, options.c_str()) == 0) {
      mounted_ = true;
      path_ = mountPoint_->path();
      return;
    }
    reason_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
    mountPoint_.reset();
  } else {
    reason_ = ns;
  }
  // Different device numbers prove two file systems; with equal ones a rename between the folders
  // would not cross anything.
  struct stat shm, tmp;
  if (stat("/dev/shm", &shm) != 0 || stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev) {
    reason_ += "; /dev/shm is not another file system than /tmp";
    return;
  }
  // mkdtemp() replaces the X's in this string, so afterwards it holds the real name.
  std::string name = "/dev/shm/vt-q-otherfs.XXXXXX";
  if (!mkdtemp(name.data())) {
    reason_ += std::string("; mkdtemp in /dev/shm: ") + std::strerror(errno);
    return;
  }
  path_ = name;
}

OtherFs::~OtherFs() {
  if (mounted_) {
    // Runs before the member mountPoint_ is destroyed, so its folder is no longer covered by the
    // tmpfs then. MNT_DETACH takes the mount away even while files on it are open.
    umount2(path_.c_str(), MNT_DETACH);
  } else if (!path_.empty()) {
    testsupport::RemoveTree(path_);
  }
}

// A remount sets the flags anew, so kMountFlags is passed again to keep nosuid and nodev. The
// kernel refuses while a file on the tmpfs is open for writing.
bool OtherFs::MakeReadOnly() {
  return mounted_ &&
         mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | kMountFlags, nullptr) == 0;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  // Ignored before the limit drops and restored after it is raised again, so no write in between
  // can end the process.
  handler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  soft_ = limit.rlim_cur;
  // Only the soft limit changes. The hard limit stays, which lets the destructor raise the soft
  // one again without privileges.
  limit.rlim_cur = bytes;
  EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit)) << std::strerror(errno);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = soft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, handler_);
}

// A linear congruential generator with wrapping unsigned arithmetic: equal size and seed give
// equal bytes. Each byte is bits 16 to 23 of the state, because the low byte would repeat every
// 256 steps. With seed 0 the state starts at 1, becomes 1103527590, and the first byte is 0xC6.
std::string Content(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

std::string Sha256(const std::string& bytes) {
  gchar* sum = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string hex(sum);
  g_free(sum);
  return hex;
}

timespec Moment(long long seconds, long nanoseconds) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = nanoseconds;
  return t;
}

// `path` must start with `root` and a slash, as the walk begins at root.size() + 1. For root "/t"
// and path "/t/a/bc" it takes "a" from 3 to 4, then "bc" from 5 to the end at 7, and stops with
// start at 8.
void MakeFolders(const std::string& root, const std::string& path) {
  Fd dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(dir.valid()) << root;
  std::string::size_type start = root.size() + 1;
  while (start < path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (mkdirat(dir.get(), name.c_str(), 0755) != 0) {
      // A folder that exists already is fine; if the name is something else, the O_DIRECTORY open
      // below fails.
      ASSERT_EQ(EEXIST, errno) << name;
    }
    dir.Reset(openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir.valid()) << name;
    start = end + 1;
  }
}

void MakeFile(const std::string& path, const std::string& bytes, mode_t mode, const timespec& atime,
              const timespec& mtime) {
  std::string base;
  Fd parent = OpenParent(path, &base);
  ASSERT_TRUE(parent.valid()) << std::strerror(errno);
  Fd fd(openat(parent.get(), base.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.valid()) << std::strerror(errno);
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd.get(), bytes.data(), bytes.size()));
  // Set on the descriptor, so the umask does not alter the mode and a mode without write
  // permission does not hinder the write above.
  ASSERT_EQ(0, fchmod(fd.get(), mode));
  const timespec times[2] = {atime, mtime};
  // Last, because writing the bytes would set the modification time again.
  ASSERT_EQ(0, futimens(fd.get(), times));
}

std::string Read(const std::string& path) {
  std::string base;
  Fd parent = OpenParent(path, &base);
  if (!parent.valid()) return std::string();
  // Looking must not change the access time a test checks.
  Fd fd(openat(parent.get(), base.c_str(), O_RDONLY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC));
  // O_NOATIME is refused to a caller who neither owns the file nor has the privilege, so the
  // second try does without it.
  if (!fd.valid()) fd.Reset(openat(parent.get(), base.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return std::string();
  std::string bytes;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd.get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  return bytes;
}

bool Stat(const std::string& path, struct stat* st) {
  std::string base;
  Fd parent = OpenParent(path, &base);
  return parent.valid() && fstatat(parent.get(), base.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

void ExpectAtPlace(const std::string& path, const std::string& bytes, mode_t mode) {
  struct stat st;
  ASSERT_TRUE(Stat(path, &st)) << "the file is not at its place";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(mode, st.st_mode & 07777);
  // Compared inside EXPECT_TRUE so that a failure does not print the whole content.
  EXPECT_TRUE(Read(path) == bytes) << "the file's bytes changed";
}

void ExpectTimes(const std::string& path, const timespec& atime, const timespec& mtime) {
  struct stat st;
  ASSERT_TRUE(Stat(path, &st)) << "the file is not at its place";
  EXPECT_EQ(atime.tv_sec, st.st_atim.tv_sec);
  EXPECT_EQ(atime.tv_nsec, st.st_atim.tv_nsec);
  EXPECT_EQ(mtime.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(mtime.tv_nsec, st.st_mtim.tv_nsec);
}

std::string ExpectQuarantined(const quarantine::Store& store, const std::string& path,
                              const std::string& bytes) {
  const std::vector<quarantine::Entry> entries = store.List();
  EXPECT_EQ(1u, entries.size());
  // ASSERT macros need a void function, so this guards entries[0] by hand.
  if (entries.size() != 1) return std::string();
  const quarantine::Entry& e = entries[0];
  EXPECT_TRUE(e.path == path);
  EXPECT_EQ(bytes.size(), e.size);
  EXPECT_EQ(Sha256(bytes), e.sha256);
  const std::string content = store.folder() + "/" + e.id;
  struct stat st;
  EXPECT_EQ(0, lstat(content.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0400u, st.st_mode & 07777) << "the content is not sealed";
  EXPECT_TRUE(testsupport::ReadFile(content) == bytes) << "the quarantined bytes differ";
  // The whole folder is compared, so a leftover temporary file fails the check too.
  EXPECT_EQ((std::vector<std::string>{e.id, e.id + ".record"}),
            testsupport::ListDir(store.folder()));
  return e.id;
}

void ExpectEmpty(const quarantine::Store& store) {
  // Both views are checked: a stray file that List() did not report would still show in the
  // folder.
  EXPECT_TRUE(store.List().empty());
  EXPECT_EQ(std::vector<std::string>(), testsupport::ListDir(store.folder()));
}

std::unique_ptr<quarantine::Store> OpenStore(const std::string& folder) {
  std::string message;
  std::unique_ptr<quarantine::Store> store = quarantine::Store::Open(folder, &message);
  EXPECT_TRUE(store) << message;
  return store;
}

}  // namespace qtest
