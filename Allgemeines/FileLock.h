#pragma once

#include <QString>

// A lock file that only one process can hold at a time: an advisory lock
// (flock) on the open file, released when the holder closes it or ends.

// Result codes, numbered as the callers compare them.
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_SHARING_VIOLATION = 32;

// The caller's handle of the lock file; closing it releases the lock.
class TLockFile {
public:
    TLockFile() = default;
    ~TLockFile();
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

private:
    friend int OpenLockFile(const QString& FileName, TLockFile& F, bool Wait);
    int m_fd = -1;
};

// 0 when the lock is held through F, else the error code. A file held by
// another holder gives ERROR_SHARING_VIOLATION at once, or with Wait a new
// try every 200 ms without limit (window messages are not processed).
int OpenLockFile(const QString& FileName, TLockFile& F, bool Wait);
