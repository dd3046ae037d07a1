// The PC file of a transfer, over the platform's file calls. Receives create
// or replace it (or append to it); sends read it. Shared for reading and
// writing, as the transfers always opened it.
#pragma once
#include <string>

#include "platform/kernel/types.h"

namespace twy {

class TransferFile {
  public:
    virtual ~TransferFile() = default;
    /// Up to n bytes; false on a read error (0 bytes is the end of the file).
    virtual bool read(void* buffer, ULONG n, ULONG& got) = 0;
    /// False unless all n bytes were written.
    virtual bool write(const void* buffer, ULONG n) = 0;
    virtual void close() = 0;
};

class PcFile : public TransferFile {
  public:
    ~PcFile() override { close(); }
    /// Creates or replaces the file for writing; the platform's code.
    APIRET create(const std::string& path);
    /// Opens an existing file for writing, or creates it.
    APIRET openForAppend(const std::string& path);
    APIRET openForReading(const std::string& path);
    bool read(void* buffer, ULONG n, ULONG& got) override;
    bool write(const void* buffer, ULONG n) override;
    void close() override;
    /// Moves to offset from the end (0 or negative); false on an error.
    bool seekFromEnd(LONG offset, ULONG& position);
    HFILE handle() const { return file_; }

  private:
    APIRET open(const std::string& path, ULONG flags, ULONG mode);
    HFILE file_ = 0;
    bool open_ = false;
};

}  // namespace twy
