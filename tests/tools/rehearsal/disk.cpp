/*
 * Wraps the process's default SQLite VFS so a rehearsal device's store can be made to fail, or to
 * lose what it never synced. `installDisk` copies the platform VFS and replaces only `xOpen` and
 * `xDelete`. Each opened file gets a `File` header followed in the same allocation by the
 * platform's own file, and `kMethods` passes every call through to it. In PowerCut mode, writes to
 * the main database, WAL and journal go instead into `disk().unsynced`, keyed by path. Reads and
 * sizes look at them, and only `xSync` or `xTruncate` writes them through. The shared `failing`
 * flag makes opens, writes, syncs, truncates and deletes fail.
 */
#include "disk.hpp"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velto::rehearsal {

namespace {

// A file's writes since its last sync, oldest first, kept by path so that a
// connection opened again sees them, as it would see a disk's cache.
struct Unsynced {
  // Kept in write order: replaying them in that order, or overlaying them on a read, lets a later
  // write over the same bytes win.
  std::vector<std::pair<sqlite3_int64, std::string>> writes;
  // Taken as the file's size whenever it lies past the real file's end.
  sqlite3_int64 end = 0;  // the furthest byte written
};

// One per process, reached through `disk()`. `mutex` guards `unsynced` only; `failing` is atomic
// so `setDiskFailing` needs no lock.
struct Disk {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  DiskMode mode = DiskMode::Plain;
  bool weakSync = false;
  std::atomic<bool> failing{false};
  std::mutex mutex;
  std::map<std::string, Unsynced> unsynced;
};

// A function-local static, built on first use and shared by every connection in the process.
Disk& disk() {
  static Disk instance;
  return instance;
}

// SQLite allocates `szOsFile` bytes per open file, and `installDisk` sets that to this struct plus
// the platform file's size. `base` must stay first, because every method casts the `sqlite3_file*`
// it is given back to `File*`.
struct File {
  sqlite3_file base;
  sqlite3_file* real;  // the platform's file, in the memory after this one
  std::string* path;   // set when the file's writes are held until synced
};

sqlite3_file* realOf(sqlite3_file* f) {
  return reinterpret_cast<File*>(f)->real;
}

bool failing() {
  return disk().failing.load();
}

// Writes what the file holds unsynced; the caller syncs or truncates next.
int flush(File* f) {
  Unsynced pending;
  {
    std::lock_guard lock(disk().mutex);
    auto it = disk().unsynced.find(*f->path);
    if (it == disk().unsynced.end()) return SQLITE_OK;
    pending = std::move(it->second);
    disk().unsynced.erase(it);
  }
  for (const auto& [offset, bytes] : pending.writes) {
    const int rc =
        f->real->pMethods->xWrite(f->real, bytes.data(), static_cast<int>(bytes.size()), offset);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// `real->pMethods` is null when the platform open did not succeed. Held writes stay in the map
// under the path, so a connection that opens the file again reads them back.
int xClose(sqlite3_file* f) {
  auto* file = reinterpret_cast<File*>(f);
  const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
  delete file->path;
  file->path = nullptr;
  return rc;
}

// Reads the real file, then copies each held write's overlap over the buffer. Example: a held
// write of 50 bytes at offset 100, read with amount 4096 at offset 0, gives from 100 and to 150,
// so those 50 bytes land at buffer+100.
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  auto* file = reinterpret_cast<File*>(f);
  int rc = file->real->pMethods->xRead(file->real, buffer, amount, offset);
  // Files whose writes are not held, and errors other than a short read, are returned as the real
  // file gave them.
  if (!file->path || (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)) return rc;
  sqlite3_int64 realSize = 0;
  file->real->pMethods->xFileSize(file->real, &realSize);
  std::lock_guard lock(disk().mutex);
  auto it = disk().unsynced.find(*file->path);
  if (it == disk().unsynced.end()) return rc;
  auto* out = static_cast<char*>(buffer);
  for (const auto& [at, bytes] : it->second.writes) {
    const sqlite3_int64 from = std::max(at, offset);
    const sqlite3_int64 to =
        std::min<sqlite3_int64>(at + static_cast<sqlite3_int64>(bytes.size()), offset + amount);
    if (from < to) {
      std::memcpy(out + (from - offset), bytes.data() + (from - at),
                  static_cast<size_t>(to - from));
    }
  }
  // Example: the real file is 4096 bytes and held writes reach 8192, so a read of 4096 at 4096 is
  // whole and returns SQLITE_OK.
  const sqlite3_int64 size = std::max(realSize, it->second.end);
  return offset + amount <= size ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

// While failing, nothing is written or held. Otherwise a held file only records the bytes, and a
// SIGKILL before the next sync loses them.
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  if (failing()) return SQLITE_IOERR_WRITE;
  auto* file = reinterpret_cast<File*>(f);
  if (!file->path) return file->real->pMethods->xWrite(file->real, buffer, amount, offset);
  std::lock_guard lock(disk().mutex);
  auto& pending = disk().unsynced[*file->path];
  pending.writes.emplace_back(offset, std::string(static_cast<const char*>(buffer), amount));
  pending.end = std::max(pending.end, offset + amount);
  return SQLITE_OK;
}

// The truncation itself goes straight to the real file once the held writes are down.
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (failing()) return SQLITE_IOERR_TRUNCATE;
  auto* file = reinterpret_cast<File*>(f);
  // Held writes land first: a truncation ordered after them must cut them too.
  if (file->path) {
    if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  }
  return file->real->pMethods->xTruncate(file->real, size);
}

// The only place, with truncation, where held writes reach the real file, so only what a sync
// covered outlives a power cut.
int xSync(sqlite3_file* f, int flags) {
  if (failing()) return SQLITE_IOERR_FSYNC;
  auto* file = reinterpret_cast<File*>(f);
  if (file->path) {
    if (const int rc = flush(file); rc != SQLITE_OK) return rc;
  }
  return file->real->pMethods->xSync(file->real, flags);
}

// Grows the reported size to cover held writes, so SQLite does not take a held tail of the WAL or
// journal as missing.
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  auto* file = reinterpret_cast<File*>(f);
  const int rc = file->real->pMethods->xFileSize(file->real, size);
  if (rc != SQLITE_OK || !file->path) return rc;
  std::lock_guard lock(disk().mutex);
  if (auto it = disk().unsynced.find(*file->path); it != disk().unsynced.end()) {
    *size = std::max(*size, it->second.end);
  }
  return rc;
}

// Locks go to the real file, so connections in other processes still see them.
int xLock(sqlite3_file* f, int level) {
  return realOf(f)->pMethods->xLock(realOf(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
  return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}

bool strongSync(const char* value) {
  return value && strcasecmp(value, "normal") != 0 && strcasecmp(value, "off") != 0 &&
         std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0;
}

int xFileControl(sqlite3_file* f, int op, void* arg) {
  if (op == SQLITE_FCNTL_PRAGMA && disk().weakSync) {
    auto** words = static_cast<char**>(arg);
    // Taken as done and not done: the connection stays at NORMAL.
    if (words[1] && strcasecmp(words[1], "synchronous") == 0 && strongSync(words[2])) {
      return SQLITE_OK;
    }
  }
  return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}

int xSectorSize(sqlite3_file* f) {
  return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
  return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
// The WAL index's shared memory goes straight to the real file and is never held, which is why
// `kMethods` is version 2.
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
  realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}

// Version 2: no memory-mapped reads, which would go around the held writes.
const sqlite3_io_methods kMethods = {2,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     nullptr,
                                     nullptr};

// `base.pMethods` is null until everything has succeeded, which tells SQLite not to call `xClose`
// on a failed open. Only named main databases, WALs and main journals in PowerCut mode get a path;
// temporary files pass through untouched.
int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->base.pMethods = nullptr;
  file->path = nullptr;
  if (failing()) return SQLITE_CANTOPEN;
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = disk().real->xOpen(disk().real, name, file->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  const int held = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL;
  if (disk().mode == DiskMode::PowerCut && name && (flags & held))
    file->path = new std::string(name);
  file->base.pMethods = &kMethods;
  return SQLITE_OK;
}

// Held writes for the name are dropped before the real delete, so a file later made again under
// that name starts without them.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (failing()) return SQLITE_IOERR_DELETE;
  {
    std::lock_guard lock(disk().mutex);
    disk().unsynced.erase(name);
  }
  return disk().real->xDelete(disk().real, name, syncDir);
}

// Every connection of a weak build starts at NORMAL; the shim keeps it there.
int weakConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  return sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

}  // namespace

// Throws if the process has no default VFS or registration fails. The copied VFS keeps the
// platform's other methods, such as `xAccess`, unchanged.
void installDisk(DiskMode mode, bool weakSync) {
  Disk& d = disk();
  d.real = sqlite3_vfs_find(nullptr);
  if (!d.real) throw std::runtime_error("no SQLite VFS to build on");
  d.mode = mode;
  d.weakSync = weakSync;
  d.vfs = *d.real;
  d.vfs.zName = "velto-rehearsal";
  // Room for the `File` header followed by the platform's file, which `xOpen` places at `file +
  // 1`.
  d.vfs.szOsFile = static_cast<int>(sizeof(File)) + d.real->szOsFile;
  d.vfs.pNext = nullptr;
  d.vfs.xOpen = xOpen;
  d.vfs.xDelete = xDelete;
  // The 1 makes this VFS the default, so databases opened without naming a VFS use it.
  if (sqlite3_vfs_register(&d.vfs, 1) != SQLITE_OK) {
    throw std::runtime_error("cannot register the rehearsal's VFS");
  }
  if (weakSync) {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(weakConnection));
  }
}

// Takes effect on the next call of any wrapped method, including calls on connections that are
// already open.
void setDiskFailing(bool failing) {
  disk().failing = failing;
}

}  // namespace velto::rehearsal
