// A print job of a queued or direct device context: raw bytes ("VX_Q_RAW") or
// drawing rendered to PDF ("VX_Q_STD"), sent to a CUPS destination or written
// to a file (atomically: a temporary file renamed at the end of the document).
#pragma once

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/dev.h"

namespace gfx {

struct PrintJob {
    LONG type = OD_QUEUED;
    std::string queue;  // CUPS destination (queued)
    std::string file;   // output file (direct)
    std::string dataType = "VX_Q_STD";
    std::string comment;
    std::map<std::string, std::string> options;  // job properties and queue parameters
    int copies = 1;
    bool color = true;
    int dpi = 300;
    QPageSize pageSize{QPageSize::A4};

    bool raw() const { return dataType == "VX_Q_RAW"; }
    LONG widthPels() const;
    LONG heightPels() const;

    bool inDocument() const { return inDocument_; }
    bool startDocument(const std::string& name);
    bool rawData(const BYTE* data, size_t n);
    bool newFrame();
    QPainter* painter();  // starts a document when none is open
    /// Ends the document: PDF closed or raw bytes complete, then sent or renamed.
    bool endDocument(ULONG* jobId);
    void abortDocument();

    /// Fills options, page size and colour from the driver data and queue parameters.
    void configure(const DEVOPENSTRUC& open, LONG count);

    ~PrintJob();

  private:
    bool deliver(const std::string& path, ULONG* jobId);
    bool inDocument_ = false;
    std::string docName_;
    std::string tempPath_;
    std::vector<BYTE> rawBytes_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> painter_;
};

/// Parses "name=value" lines of a DRIVDATA into options.
void parseDriverOptions(const DRIVDATA* data, std::map<std::string, std::string>* options);

}  // namespace gfx
