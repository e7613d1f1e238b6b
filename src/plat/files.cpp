/*
 * Implements Windows-style file, folder and search calls over POSIX. Names go through path
 * resolution first, then to a system call, and a failing errno is turned into a Windows number in
 * the thread's last error. Linux does not enforce Windows share modes, so a process-wide table
 * records each open File with its access and sharing; opening, deleting and renaming consult it,
 * and closing a File removes its entry. Other processes are not covered by that table. Searches
 * keep their open directory in a FindState owned by the caller's TSearchRec.
 */
#include "plat/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "plat/detail/errno_errors.h"
#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "plat/paths.h"
#include "rtl/exception.h"

using plat::detail::fail;

namespace plat::detail {
namespace {

// Access bit used internally for DeleteFile and RenameFile against the share table.
constexpr DWORD kDeleteAccess = 0x00010000u;

// One open File. Device and inode identify the file, so two spellings of a path, or two hard
// links, meet in the same check.
struct ShareEntry {
  dev_t dev;
  ino_t ino;
  DWORD access;
  DWORD share;
};

struct ShareTable {
  std::mutex mutex;
  std::map<uint64_t, ShareEntry> entries;
  // Starts at 1, so a File can use 0 for having no entry.
  uint64_t nextId = 1;
};

ShareTable& shareTable() {
  static ShareTable* table = new ShareTable;  // outlives static destructors of callers
  return *table;
}

constexpr DWORD kDataAccess = GENERIC_READ | GENERIC_WRITE | kDeleteAccess;

// Sharing has to hold both ways: the holder must allow what the newcomer wants to do, and the
// newcomer must allow what the holder already does. A holder that reads and shares only reading
// refuses a writer, however much that writer is willing to share.
bool compatible(const ShareEntry& held, DWORD access, DWORD share) {
  // A handle without data access (attributes only) neither checks nor counts, as on Windows.
  if (!(held.access & kDataAccess) || !(access & kDataAccess)) return true;
  if ((access & GENERIC_READ) && !(held.share & FILE_SHARE_READ)) return false;
  if ((access & GENERIC_WRITE) && !(held.share & FILE_SHARE_WRITE)) return false;
  if ((access & kDeleteAccess) && !(held.share & FILE_SHARE_DELETE)) return false;
  // The reverse direction. A newcomer with share 0 is refused while a reader or writer has the
  // file open, even if that holder shares everything.
  if ((held.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return false;
  if ((held.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return false;
  return true;
}

// Call with the table's mutex held.
bool mayOpen(ShareTable& t, const struct stat& st, DWORD access, DWORD share) {
  for (const auto& [id, e] : t.entries)
    if (e.dev == st.st_dev && e.ino == st.st_ino && !compatible(e, access, share)) return false;
  return true;
}

// Follows symbolic links, so a link to a folder counts as a folder. A path that cannot be examined
// gives false.
bool isDirectoryOs(const std::string& os) {
  struct stat st;
  return ::stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// TDateTime counts days from 1899-12-30 in local time, and 25569 is 1970-01-01 on that scale. At
// UTC offset 0, 43200 seconds give 25569.5, which is noon on that day.
TDateTime localDateTimeOf(const struct timespec& ts) {
  time_t t = ts.tv_sec;
  struct tm lt;
  ::localtime_r(&t, &lt);
  return 25569.0 + (double(t + lt.tm_gmtoff) + double(ts.tv_nsec) / 1e9) / 86400.0;
}

// The inverse of localDateTimeOf, rounded to milliseconds.
struct timespec timespecOfLocal(TDateTime dt) {
  double localSecs = (dt - 25569.0) * 86400.0;
  // Rounding down keeps the fraction non-negative before 1970 as well: -0.25 seconds become -1 and
  // 750 ms.
  double whole = std::floor(localSecs);
  long ms = std::lround((localSecs - whole) * 1000.0);
  time_t local = time_t(whole);
  // A fraction such as 0.9996 rounds to 1000 ms. It is carried into the seconds because tv_nsec
  // has to stay below one billion.
  if (ms >= 1000) {
    ++local;
    ms -= 1000;
  }
  time_t t = local;
  // The UTC offset depends on the very instant being sought. The first round takes the offset as
  // if the local value were UTC, the second takes it at the corrected instant, which matters near
  // a daylight saving change.
  for (int i = 0; i < 2; ++i) {
    struct tm lt;
    ::localtime_r(&t, &lt);
    t = local - lt.tm_gmtoff;
  }
  struct timespec ts;
  ts.tv_sec = t;
  ts.tv_nsec = ms * 1000000L;
  return ts;
}

// "*" any run, "?" one character, ASCII case ignored.
bool wildMatch(std::string_view pattern, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // Only the latest "*" is remembered; on a mismatch it takes one more character and matching
  // resumes behind it. For "*ab" and "aab", the "b" fails at index 1, the star then covers the
  // first "a", and the rest matches.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// State of one search between FindFirst and FindClose. It owns the directory stream and closes it
// when the last reference goes, including when FindFirst fails halfway.
struct FindState {
  DIR* dir = nullptr;
  std::string pattern;
  // An entry having one of these attribute bits is left out of the results.
  int excludeAttr = 0;
  int dotsGiven = 0;  // "." and ".." come first
  ~FindState() {
    if (dir) ::closedir(dir);
  }
};

int attributesOf(const std::string& name, const struct stat& st) {
  int attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= faDirectory;
  else if (S_ISREG(st.st_mode))
    attr |= faArchive;
  else
    attr |= faSysFile;
  // Looks only at the owner's write bit, not at whether this process could really write.
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  // Dot files count as hidden, but "." (by its length) and ".." do not, or a search that leaves
  // out hidden files would lose them.
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= faHidden;
  return attr;
}

// 0 with f filled, or ERROR_NO_MORE_FILES.
int nextMatch(FindState& s, TSearchRec& f) {
  for (;;) {
    std::string name;
    // The two dot entries are supplied here in fixed order and skipped when readdir gives them.
    // They still pass the pattern and attribute tests below, so they appear only if folders were
    // asked for.
    if (s.dotsGiven < 2) {
      name = s.dotsGiven++ == 0 ? "." : "..";
    } else {
      errno = 0;
      dirent* e = ::readdir(s.dir);
      if (!e) return ERROR_NO_MORE_FILES;
      name = e->d_name;
      if (name == "." || name == "..") continue;
    }
    if (!wildMatch(s.pattern, name)) continue;
    struct stat st;
    int dfd = ::dirfd(s.dir);
    // The first call follows links. A link whose target is missing is described by itself instead
    // and gets faSysFile; an entry that has vanished fails both calls and is skipped.
    if (::fstatat(dfd, name.c_str(), &st, 0) != 0 &&
        ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    int attr = attributesOf(name, st);
    if (attr & s.excludeAttr) continue;
    f.Name = name;
    f.Attr = attr;
    f.Size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
    f.Time = localDateTimeOf(st.st_mtim);
    return 0;
  }
}

}  // namespace
}  // namespace plat::detail

namespace plat {

using namespace detail;

// Sets the last error and also returns it. Windows tells a missing file from a missing folder,
// errno does not, so for ENOENT the parent is examined.
DWORD setLastErrorForPath(int err, const std::string& osPath) {
  if (err == ENOENT) {
    // Starting at the second-last character passes over a trailing slash: "/a/b/" gives the parent
    // "/a". For "/x" the slash is at 0 and the parent is "/".
    size_t slash = osPath.find_last_of('/', osPath.size() > 1 ? osPath.size() - 2 : 0);
    std::string parent =
        slash == std::string::npos ? std::string(".") : osPath.substr(0, slash ? slash : 1);
    DWORD code = isDirectoryOs(parent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    SetLastError(code);
    return code;
  }
  if (err == ENOTDIR) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return ERROR_PATH_NOT_FOUND;
  }
  if (err == EISDIR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return ERROR_ACCESS_DENIED;
  }
  return SetLastErrorFromErrno(err);
}

// ---- File ----

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), shareEntry_(other.shareEntry_), access_(other.access_) {
  // The descriptor and its share entry move together; with -1 here, the source's destructor leaves
  // both alone.
  other.fd_ = -1;
  other.shareEntry_ = 0;
}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a File to itself would close it.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    shareEntry_ = other.shareEntry_;
    access_ = other.access_;
    other.fd_ = -1;
    other.shareEntry_ = 0;
  }
  return *this;
}

// Closes whatever this object had open, even if the new open then fails. On success the
// descriptor, the share entry and the granted access are stored together.
bool File::open(const std::string& fileName, DWORD access, DWORD share, DWORD disposition) {
  close();
  std::string os = resolveExisting(fileName);
  if (os.empty()) {
    return fail(ERROR_PATH_NOT_FOUND, false);
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
    return fail(ERROR_INVALID_PARAMETER, false);
  }
  ShareTable& t = shareTable();
  // Held from here until the entry is added, so two threads cannot both pass the share check and
  // then open the file in conflicting ways.
  std::lock_guard<std::mutex> lock(t.mutex);

  struct stat st;
  bool existed = ::stat(os.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    return fail(ERROR_ACCESS_DENIED, false);
  }
  if (existed && disposition == CREATE_NEW) {
    return fail(ERROR_FILE_EXISTS, false);
  }
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    setLastErrorForPath(ENOENT, os);
    return false;
  }
  // Truncation is done by hand further down and not with O_TRUNC, which would empty the file
  // before the share check could refuse.
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  int flags = O_CLOEXEC;
  // ftruncate needs a writable descriptor, so emptying an existing file opens it O_RDWR even if
  // the caller asked only for reading. The checks in read and write go by access_ and still hold
  // the caller to what was asked.
  if ((access & GENERIC_WRITE) || (truncate && existed))
    flags |= (access & GENERIC_READ) || !(access & GENERIC_WRITE) ? O_RDWR : O_WRONLY;
  else
    flags |= O_RDONLY;
  // O_EXCL makes the open fail if another process created the file after the stat above.
  if (disposition == CREATE_NEW)
    flags |= O_CREAT | O_EXCL;
  else if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
    flags |= O_CREAT;

  int fd = ::open(os.c_str(), flags, 0666);
  if (fd < 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  // Repeated on the descriptor, because the path may have come to name something else since the
  // first stat.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(ERROR_ACCESS_DENIED, false);
  }
  // The share check runs on the opened file's identity, before anything is truncated.
  if (!mayOpen(t, st, access, share)) {
    ::close(fd);
    return fail(ERROR_SHARING_VIOLATION, false);
  }
  // An empty file is left alone. This also covers a new file opened without write access, on which
  // ftruncate would fail.
  if (truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    ::close(fd);
    SetLastErrorFromErrno(err);
    return false;
  }
  uint64_t id = t.nextId++;
  t.entries[id] = ShareEntry{st.st_dev, st.st_ino, access, share};
  fd_ = fd;
  shareEntry_ = id;
  access_ = access;
  // As on Windows, these two dispositions succeed and still set the last error, telling whether
  // the file was there before. The others leave it unchanged on success.
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return true;
}

// Does nothing on a closed File, so open, assignment and the destructor can call it freely.
void File::close() {
  if (fd_ < 0) return;
  {
    ShareTable& t = shareTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.entries.erase(shareEntry_);
  }
  ::close(fd_);
  fd_ = -1;
  shareEntry_ = 0;
  access_ = 0;
}

// Reads on until count bytes have arrived or the file ends. True with done below count means the
// end was reached, and true with done 0 is how callers end their loops.
bool File::read(void* buffer, size_t count, size_t& done) {
  done = 0;
  if (fd_ < 0) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  // Needed because a descriptor opened for attributes only is O_RDONLY and would let reads
  // through.
  if (!(access_ & GENERIC_READ)) {
    return fail(ERROR_ACCESS_DENIED, false);
  }
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return true;
}

bool File::write(const void* buffer, size_t count) {
  if (fd_ < 0) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  if (!(access_ & GENERIC_WRITE)) {
    return fail(ERROR_ACCESS_DENIED, false);
  }
  auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  // The system may take fewer bytes than offered, so the rest is offered again. On failure the
  // earlier part may already be in the file.
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// Returns the new position from the start of the file, or -1 with the last error set. Moving past
// the end is allowed and does not change the size by itself.
int64_t File::seek(int64_t distance, DWORD origin) {
  if (fd_ < 0) {
    return fail(ERROR_INVALID_HANDLE, -1);
  }
  int whence = origin == FILE_BEGIN     ? SEEK_SET
               : origin == FILE_CURRENT ? SEEK_CUR
               : origin == FILE_END     ? SEEK_END
                                        : -1;
  if (whence < 0) {
    return fail(ERROR_INVALID_PARAMETER, -1);
  }
  off_t pos = ::lseek(fd_, off_t(distance), whence);
  if (pos < 0) {
    return fail(errno == EINVAL ? ERROR_INVALID_PARAMETER : SetLastErrorFromErrno(errno), -1);
  }
  return int64_t(pos);
}

int64_t File::position() { return seek(0, FILE_CURRENT); }

int64_t File::size() {
  struct stat st;
  if (fd_ < 0) {
    return fail(ERROR_INVALID_HANDLE, -1);
  }
  if (::fstat(fd_, &st) != 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  return int64_t(st.st_size);
}

bool File::setEndOfFile() {
  // Cuts or extends the file to the current position. This call also catches a closed File, with
  // ERROR_INVALID_HANDLE.
  int64_t pos = position();
  if (pos < 0) return false;
  if (!(access_ & GENERIC_WRITE)) {
    return fail(ERROR_ACCESS_DENIED, false);
  }
  if (::ftruncate(fd_, off_t(pos)) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool File::flush() {
  if (fd_ < 0) {
    return fail(ERROR_INVALID_HANDLE, false);
  }
  // fsync answers EINVAL for objects that cannot be synchronized, such as pipes; that counts as
  // success.
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

// ---- helpers ----

int64_t getFileSize64(const std::string& fileName) {
  File f;
  // Shares nothing, so this gives -1 while another File in this process has the file open for
  // reading or writing.
  if (!f.open(fileName, GENERIC_READ, 0, OPEN_EXISTING)) return -1;
  return f.size();
}

bool readWholeFile(const std::string& fileName, std::string& data) {
  data.clear();
  File f;
  if (!f.open(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING))
    return false;
  int64_t size = f.size();
  // The size is only a hint for the allocation. The loop runs to the real end, so a file that
  // grows, or one that reports size 0 and still has content, is read too.
  if (size > 0) data.reserve(size_t(size));
  char buf[65536];
  for (;;) {
    size_t n = 0;
    if (!f.read(buf, sizeof buf, n)) {
      data.clear();
      return false;
    }
    if (n == 0) break;
    data.append(buf, n);
  }
  return true;
}

bool writeWholeFile(const std::string& fileName, const std::string& data) {
  File f;
  if (!f.open(fileName, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS)) return false;
  return f.write(data);
}

bool appendToFile(const std::string& fileName, const std::string& data) {
  File f;
  if (!f.open(fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS))
    return false;
  // Appends from several writers land whole, one after the other.
  int fl = ::fcntl(f.fd_, F_GETFL);
  // open leaves the position at 0, so without O_APPEND the data would overwrite the start of the
  // file.
  if (fl < 0 || ::fcntl(f.fd_, F_SETFL, fl | O_APPEND) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return f.write(data);
}

bool fileModified(const std::string& fileName, TDateTime& time) {
  std::string os = resolveExisting(fileName);
  struct stat st;
  if (::stat(os.c_str(), &st) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  time = localDateTimeOf(st.st_mtim);
  return true;
}

bool setFileModified(const std::string& fileName, TDateTime time) {
  std::string os = resolveExisting(fileName);
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = timespecOfLocal(time);
  if (::utimensat(AT_FDCWD, os.c_str(), times, 0) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  return true;
}

}  // namespace plat

using namespace plat::detail;
using plat::resolveExisting;
using plat::setLastErrorForPath;

// True for whatever exists and is not a folder, devices included. A link whose target is missing
// gives false.
bool FileExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  struct stat st;
  return ::stat(resolveExisting(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& directory) {
  if (directory.empty()) return false;
  return isDirectoryOs(resolveExisting(directory));
}

bool CreateDir(const std::string& directory) {
  std::string os = resolveExisting(directory);
  if (os.empty()) {
    return fail(ERROR_PATH_NOT_FOUND, false);
  }
  if (::mkdir(os.c_str(), 0777) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  return true;
}

// Creates missing parents first by calling itself on the path up to the last slash. With only "/a"
// present, "/a/b/c" leads to "/a/b", which is made after "/a" is found, and then "c" is made.
bool ForceDirectories(const std::string& directory) {
  if (directory.empty()) throw EInOutError("Unable to create directory");
  std::string os = resolveExisting(directory);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (isDirectoryOs(os)) return true;
  size_t slash = os.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(os.substr(0, slash)))
    return false;
  if (::mkdir(os.c_str(), 0777) == 0) return true;
  int err = errno;
  // Someone else may have made the folder since the check above, which is as good as having made
  // it here.
  if (err == EEXIST && isDirectoryOs(os)) return true;
  setLastErrorForPath(err, os);
  return false;
}

bool RemoveDir(const std::string& directory) {
  std::string os = resolveExisting(directory);
  if (::rmdir(os.c_str()) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  return true;
}

namespace {

// May the file be deleted or renamed, as far as this process's open files go?
bool deletable(const struct stat& st) {
  ShareTable& t = shareTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Asks for delete access while sharing everything, so only holders opened without
  // FILE_SHARE_DELETE can object.
  return mayOpen(t, st, kDeleteAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace

BOOL DeleteFile(const std::string& fileName) {
  std::string os = resolveExisting(fileName);
  struct stat st;
  // lstat does not follow links: a link to a folder passes the test below, and the link itself is
  // removed, not its target.
  if (::lstat(os.c_str(), &st) != 0) {
    setLastErrorForPath(errno, os);
    return 0;
  }
  if (S_ISDIR(st.st_mode)) {
    return fail(ERROR_ACCESS_DENIED);
  }
  if (!deletable(st)) {
    return fail(ERROR_SHARING_VIOLATION);
  }
  if (::unlink(os.c_str()) != 0) {
    setLastErrorForPath(errno, os);
    return 0;
  }
  return 1;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  std::string from = resolveExisting(oldName);
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) {
    setLastErrorForPath(errno, from);
    return false;
  }
  // The new name's folder is found without regard to case; its last part is used as written.
  std::string target = resolveExisting(newName);
  struct stat tst;
  // The same device and inode means the new name found the old file, as when "a.txt" becomes
  // "A.txt"; that is a change of case and not a clash.
  if (::lstat(target.c_str(), &tst) == 0 && !(tst.st_dev == st.st_dev && tst.st_ino == st.st_ino)) {
    return fail(ERROR_ALREADY_EXISTS, false);
  }
  std::string to = resolveExisting(ExtractFilePath(newName));
  if (!to.empty() && to.back() != '/') to += '/';
  to += ExtractFileName(newName);
  if (to.empty()) {
    return fail(ERROR_PATH_NOT_FOUND, false);
  }
  if (!S_ISDIR(st.st_mode) && !deletable(st)) {
    return fail(ERROR_SHARING_VIOLATION, false);
  }
  // RENAME_NOREPLACE refuses a target that appeared after the check above. Where the kernel or
  // file system lacks it, plain rename is used and that earlier check alone stands for it.
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::rename(from.c_str(), to.c_str());
  if (rc == 0) return true;
  int err = errno;
  if (err == EEXIST) {
    return fail(ERROR_ALREADY_EXISTS, false);
  }
  // rename cannot cross file systems. Only regular files are copied instead; a folder ends in the
  // error below.
  if (err == EXDEV && S_ISREG(st.st_mode)) {
    // Another file system: copy, then remove the original.
    if (!CopyFile(oldName, to, 1)) return false;
    if (::unlink(from.c_str()) != 0) {
      setLastErrorForPath(errno, from);
      return false;
    }
    return true;
  }
  setLastErrorForPath(err, to);
  return false;
}

BOOL CopyFile(const std::string& existingFileName, const std::string& newFileName,
              BOOL failIfExists) {
  plat::File in;
  if (!in.open(existingFileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) return 0;
  std::string srcOs = resolveExisting(existingFileName);
  struct stat srcSt;
  if (::stat(srcOs.c_str(), &srcSt) != 0) {
    setLastErrorForPath(errno, srcOs);
    return 0;
  }
  plat::File out;
  // For a copy of a file onto itself with failIfExists 0, the open input shares only reading, so
  // this open is refused before the file is emptied.
  if (!out.open(newFileName, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS)) return 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    size_t n = 0;
    if (!in.read(buf.data(), buf.size(), n)) return 0;
    if (n == 0) break;
    if (!out.write(buf.data(), n)) return 0;
  }
  // Closed before the times are set, so that no later write can change the modification time
  // again.
  out.close();
  in.close();
  std::string dstOs = resolveExisting(newFileName);
  ::chmod(dstOs.c_str(), srcSt.st_mode & 07777);
  struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
  ::utimensat(AT_FDCWD, dstOs.c_str(), times, 0);
  SetLastError(ERROR_SUCCESS);
  return 1;
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and so on; another error
  // gives "".
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

bool SetCurrentDir(const std::string& directory) {
  std::string os = resolveExisting(directory);
  if (::chdir(os.c_str()) != 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  return true;
}

bool FileAge(const std::string& fileName, TDateTime& fileDateTime) {
  return plat::fileModified(fileName, fileDateTime);
}

int FindFirst(const std::string& path, int attr, TSearchRec& f) {
  f.FindHandle.reset();
  std::string os = plat::toOsPath(path);
  size_t slash = os.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0               ? std::string("/")
                                                  : os.substr(0, slash);
  std::string pattern = slash == std::string::npos ? os : os.substr(slash + 1);
  folder = resolveExisting(folder);
  auto state = std::make_shared<FindState>();
  state->dir = ::opendir(folder.c_str());
  if (!state->dir) {
    DWORD code = (errno == ENOENT || errno == ENOTDIR) ? ERROR_PATH_NOT_FOUND
                                                       : plat::setLastErrorForPath(errno, folder);
    SetLastError(code);
    return int(code);
  }
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return int(ERROR_FILE_NOT_FOUND);
  }
  // On Windows "*.*" also finds names without a dot, which a literal match would miss.
  state->pattern = pattern == "*.*" ? std::string("*") : pattern;
  // attr names the special kinds the caller accepts, and the others are left out. With faDirectory
  // alone, folders are found but hidden and system entries are not. Read-only and archive bits
  // never exclude an entry.
  state->excludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  if (folder == "/") state->dotsGiven = 2;  // a root has no "." and ".."
  f.ExcludeAttr = state->excludeAttr;
  if (nextMatch(*state, f) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return int(ERROR_FILE_NOT_FOUND);
  }
  // Stored only after a first match. After a failure the record has no handle, the directory is
  // already closed, and FindNext reports ERROR_INVALID_HANDLE.
  f.FindHandle = std::move(state);
  return 0;
}

int FindNext(TSearchRec& f) {
  auto* state = static_cast<FindState*>(f.FindHandle.get());
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return int(ERROR_INVALID_HANDLE);
  }
  int rc = nextMatch(*state, f);
  // At the end this is ERROR_NO_MORE_FILES; the directory stays open until FindClose or until the
  // record lets go of it.
  if (rc != 0) SetLastError(DWORD(rc));
  return rc;
}

void FindClose(TSearchRec& f) { f.FindHandle.reset(); }
