#pragma once
// Files and folders with Windows semantics. Names are system texts ("\" or "/", see paths.h);
// an existing file or folder is found without regard to case. Functions that report through
// BOOL or bool set the last error (errors.h) on failure.
//
// Share modes: every plat::File open in this process is entered in a table by file identity.
// Opening a file in a way that an open plat::File does not share (or opening without sharing
// what an open one already does) fails with ERROR_SHARING_VIOLATION, as on Windows. The
// layer's own helpers (whole-file reads and writes, CopyFile, DeleteFile, RenameFile,
// getFileSize64) go through the same table. Other processes are not covered: Linux has no
// share-deny between processes.
#include <cstdint>
#include <memory>
#include <string>

#include "plat/types.h"
#include "rtl/datetime.h"

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
// Share flags.
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;  // DeleteFile and RenameFile while open
// Dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
// Seek origins.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

// File attributes of TSearchRec.
inline constexpr int faReadOnly = 0x01;  // the owner may not write
inline constexpr int faHidden = 0x02;    // the name starts with "." (not "." and "..")
inline constexpr int faSysFile = 0x04;   // not a regular file nor a folder (device, socket...)
inline constexpr int faVolumeID = 0x08;  // never set
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;  // every regular file
inline constexpr int faAnyFile = 0x3F;

namespace plat {

// A file opened CreateFile-style, with the in-process share check. Movable, not copyable;
// closes on destruction. One thread at a time.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // access: GENERIC_READ and/or GENERIC_WRITE; share: FILE_SHARE_* flags; disposition:
  // CREATE_NEW (fails with ERROR_FILE_EXISTS when present), CREATE_ALWAYS (truncates),
  // OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING. CREATE_ALWAYS and OPEN_ALWAYS on an existing
  // file succeed with the last error ERROR_ALREADY_EXISTS, else 0. A folder fails with
  // ERROR_ACCESS_DENIED; a missing folder on the way with ERROR_PATH_NOT_FOUND.
  bool open(const std::string& fileName, DWORD access, DWORD share, DWORD disposition);
  bool isOpen() const { return fd_ >= 0; }
  void close();

  // ReadFile-like: true with done < count at the end of the file.
  bool read(void* buffer, size_t count, size_t& done);
  // Writes everything or fails.
  bool write(const void* buffer, size_t count);
  bool write(const std::string& data) { return write(data.data(), data.size()); }
  // The new position, or -1.
  int64_t seek(int64_t distance, DWORD origin);
  int64_t position();
  int64_t size();       // -1 on failure
  bool setEndOfFile();  // the file ends at the current position
  bool flush();

 private:
  friend bool appendToFile(const std::string& fileName, const std::string& data);

  int fd_ = -1;
  uint64_t shareEntry_ = 0;
  DWORD access_ = 0;
};

// The 64-bit size of an existing file, opened for reading without sharing: -1 (last error 32)
// while another plat::File holds it, -1 with the reason for any other failure.
int64_t getFileSize64(const std::string& fileName);

// Whole-file helpers (bytes as they are). Read shares reading and writing; write and append
// share reading only.
bool readWholeFile(const std::string& fileName, std::string& data);
bool writeWholeFile(const std::string& fileName, const std::string& data);  // creates or replaces
bool appendToFile(const std::string& fileName, const std::string& data);    // creates when missing

// Last write time as a local TDateTime.
bool fileModified(const std::string& fileName, TDateTime& time);
bool setFileModified(const std::string& fileName, TDateTime time);

// Win32 numbering for errno from an operation on `osPath` (ENOENT under a missing folder gives
// ERROR_PATH_NOT_FOUND); sets the last error and returns it.
DWORD setLastErrorForPath(int err, const std::string& osPath);

}  // namespace plat

// The class library's names.
bool FileExists(const std::string& fileName);  // a file, not a folder
bool DirectoryExists(const std::string& directory);
// Creates the folder and any missing parents; true when it exists afterwards. An empty name
// raises EInOutError "Unable to create directory".
bool ForceDirectories(const std::string& directory);
bool CreateDir(const std::string& directory);
bool RemoveDir(const std::string& directory);  // only an empty folder
BOOL DeleteFile(const std::string& fileName);
// Moves a file or folder; fails with ERROR_ALREADY_EXISTS when the new name exists.
bool RenameFile(const std::string& oldName, const std::string& newName);
// Copies the bytes and the last write time. failIfExists: a present destination fails with
// ERROR_FILE_EXISTS (80); otherwise it is overwritten.
BOOL CopyFile(const std::string& existingFileName, const std::string& newFileName,
              BOOL failIfExists);
std::string GetCurrentDir();  // an OS path ("/" separators)
bool SetCurrentDir(const std::string& directory);
// Last write time of a file or folder as a local TDateTime.
bool FileAge(const std::string& fileName, TDateTime& fileDateTime);

// One listed entry. FindHandle is the listing's state; FindClose (or the record going away)
// ends it.
struct TSearchRec {
  TDateTime Time = 0;  // last write, local time
  int64_t Size = 0;    // 0 for folders
  int Attr = 0;
  std::string Name;
  int ExcludeAttr = 0;
  std::shared_ptr<void> FindHandle;
};

// Lists the folder of `path` whose names match its last component: "*" any run of characters,
// "?" one character, without regard to ASCII case; "*.*" is "*". Entries are returned in the
// file system's order, with "." and ".." first (they match "*" and "." patterns, like on
// Windows). attr selects like the class library: an entry is skipped when it has faHidden,
// faSysFile, faVolumeID or faDirectory and attr lacks that bit; faReadOnly and faArchive never
// exclude. Result 0 when an entry was found, else the Windows error (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_NO_MORE_FILES from FindNext at the end), also set as last error.
int FindFirst(const std::string& path, int attr, TSearchRec& f);
int FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);
