// Print jobs: documents framed by the start/end/abort escapes, rendered to PDF
// or passed through raw, delivered to CUPS or to a file.
#include "platform/graphics/print_job.h"

#include <cups/cups.h>
#include <unistd.h>

#include <QFile>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/printer_ports.h"
#include "platform/profile/profile.h"

namespace gfx {
namespace {

// The comparison ignores case and accepts a short name or the long media name. Any name not listed
// gives A4.
QPageSize pageSizeNamed(const std::string& name) {
    const QString n = QString::fromStdString(name).toLower();
    if (n == "letter" || n == "na_letter_8.5x11in") return QPageSize(QPageSize::Letter);
    if (n == "legal" || n == "na_legal_8.5x14in") return QPageSize(QPageSize::Legal);
    if (n == "a3" || n == "iso_a3_297x420mm") return QPageSize(QPageSize::A3);
    if (n == "a5" || n == "iso_a5_148x210mm") return QPageSize(QPageSize::A5);
    return QPageSize(QPageSize::A4);
}

// Takes the first line that is neither empty nor a comment. If the file cannot be read the loop
// ends at once and A4 is used.
std::string systemPaper() {
    std::ifstream in("/etc/papersize");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') return line;
    return "a4";
}

// Creates an empty file in the directory of target, so that deliver can rename it into place
// within one file system. For /out.pdf the slash is at 0 and the directory stays "/". An empty
// target uses /tmp, and an empty result means failure.
std::string tempBeside(const std::string& target) {
    std::string dir = "/tmp";
    const size_t slash = target.rfind('/');
    if (!target.empty() && slash != std::string::npos) dir = target.substr(0, slash ? slash : 1);
    std::string pattern = dir + "/.tessaro-print-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkstemp writes the chosen name into its argument, so it needs a writable, terminated buffer.
    // The file stays after the close and reserves the name for the later writer.
    const int fd = mkstemp(buf.data());
    if (fd < 0) return {};
    close(fd);
    return buf.data();
}

// The printer port ("LPT1".."LPT3") of the printer definition that serves
// queue, or empty: "port;driver.device,...;queue,...;".
std::string portOfQueue(const std::string& queue) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", nullptr, &size) || size < 2)
        return {};
    std::string names(size, '\0');
    if (!PrfQueryProfileData(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", nullptr, names.data(),
                             &size))
        return {};
    // The names lie one after another, each ended by a zero byte, and an empty name ends the list.
    for (size_t at = 0; at < names.size() && names[at] != '\0';) {
        const std::string printer = names.c_str() + at;
        at += printer.size() + 1;
        char def[1024];
        PrfQueryProfileString(HINI_SYSTEMPROFILE, "VX_SPOOLER_PRINTER", printer.c_str(), "", def,
                              sizeof def);
        const std::string d = def;
        // Without any semicolon, first + 1 wraps to 0 and the second search fails too, so testing
        // both afterwards is enough.
        const size_t first = d.find(';'), second = d.find(';', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string port = d.substr(0, first);
        for (char& c : port) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (port.size() != 4 || port.compare(0, 3, "LPT") != 0 || port[3] < '1' || port[3] > '3')
            continue;
        // Commas around both the list and the name make the match cover whole names. From
        // "LPT1;drv.dev;q1,q2;" comes ",q1,q2,", in which q1 is found but q is not.
        const std::string queues =
            "," + d.substr(second + 1, d.find(';', second + 1) - second - 1) + ",";
        if (queues.find("," + queue + ",") != std::string::npos) return port;
    }
    return {};
}

// A raw job through the printer port: its monitors see it as any port job.
bool sendToPort(const std::string& port, const std::string& title, const std::vector<BYTE>& data) {
    HFILE h = 0;
    ULONG action = 0, written = 0;
    if (DosOpen(port.c_str(), &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
        return false;
    // The title is set before any data go out. The port is closed even if this or the write fails,
    // and a failed close also fails the job.
    APIRET rc = PortSetJobTitle(h, title.c_str());
    if (rc == NO_ERROR && !data.empty())
        rc = DosWrite(h, data.data(), static_cast<ULONG>(data.size()), &written);
    const APIRET closed = DosClose(h);
    return rc == NO_ERROR && closed == NO_ERROR;
}

}  // namespace

void parseDriverOptions(const DRIVDATA* data, std::map<std::string, std::string>* options) {
    // A block too short to reach abGeneralData has no options; the test also keeps the subtraction
    // below from going negative.
    if (!data || data->cb < static_cast<LONG>(offsetof(DRIVDATA, abGeneralData))) return;
    const size_t avail = std::min<size_t>(
        static_cast<size_t>(data->cb) - offsetof(DRIVDATA, abGeneralData), DRIVDATA_OPTIONS_MAX);
    const char* p = data->abGeneralData;
    // The text ends at a zero byte or at the end of the available data, so it need not be
    // terminated.
    const size_t len = strnlen(p, avail);
    std::string all(p, len);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        const size_t eq = line.find('=');
        // Splits at the first equals sign, so a value may contain more of them. Lines without a
        // name are skipped, and a later line replaces an earlier one of the same name.
        if (eq != std::string::npos && eq > 0) (*options)[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
}

// count tells how many leading members of open are filled in, so each is read only if count covers
// it. Later sources override earlier ones.
void PrintJob::configure(const DEVOPENSTRUC& open, LONG count) {
    if (count > 3 && open.pszDataType) dataType = open.pszDataType;
    if (count > 4 && open.pszComment) comment = open.pszComment;
    if (count > 2) parseDriverOptions(open.pdriv, &options);
    std::string media = systemPaper();
    if (auto it = options.find("media"); it != options.end()) media = it->second;
    // PageSize wins over media, which wins over the system's paper.
    if (auto it = options.find("PageSize"); it != options.end()) media = it->second;
    pageSize = pageSizeNamed(media);
    if (auto it = options.find("Resolution"); it != options.end()) {
        const int r = std::atoi(it->second.c_str());
        // Text that is not a number gives 0 and, like other values out of range, leaves the
        // current resolution unchanged.
        if (r >= 72 && r <= 1200) dpi = r;
    }
    if (auto it = options.find("ColorModel"); it != options.end()) {
        const QString m = QString::fromStdString(it->second).toLower();
        color = !(m.contains("gray") || m.contains("grey") || m.contains("mono") || m == "black");
    }
    // Handled after ColorModel, so a COL word has the last say on colour. A bad COP number becomes
    // 0 and is ignored.
    if (count > 6 && open.pszQueueProcParams) {
        // "COP=n" copies, "COL=C" colour, "COL=M" monochrome.
        const QString params = QString::fromLatin1(open.pszQueueProcParams);
        for (const QString& word : params.split(' ', Qt::SkipEmptyParts)) {
            if (word.startsWith("COP=", Qt::CaseInsensitive)) {
                const int n = word.mid(4).toInt();
                if (n >= 1 && n <= 999) copies = n;
            } else if (word.compare("COL=C", Qt::CaseInsensitive) == 0) {
                color = true;
            } else if (word.compare("COL=M", Qt::CaseInsensitive) == 0) {
                color = false;
            }
        }
    }
}

// Fractions of a pel are dropped. Letter paper at 300 dpi is 8.5 * 300 = 2550 pels wide.
LONG PrintJob::widthPels() const {
    return static_cast<LONG>(pageSize.size(QPageSize::Inch).width() * dpi);
}

LONG PrintJob::heightPels() const {
    return static_cast<LONG>(pageSize.size(QPageSize::Inch).height() * dpi);
}

bool PrintJob::startDocument(const std::string& name) {
    if (inDocument_) return false;
    docName_ = name.empty() ? std::string("Untitled") : name;
    rawBytes_.clear();
    // A direct job puts its temporary file beside the output file; a queued job passes an empty
    // target.
    tempPath_ = tempBeside(type == OD_DIRECT ? file : std::string());
    if (tempPath_.empty()) return false;
    if (!raw()) {
        pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(tempPath_));
        pdf_->setResolution(dpi);
        pdf_->setPageSize(pageSize);
        pdf_->setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf_->setTitle(QString::fromStdString(docName_));
        pdf_->setCreator(QStringLiteral("Tessaro"));
        painter_ = std::make_unique<QPainter>();
        // The page settings above come before begin so that they apply to the first page. On
        // failure the painter goes before the writer it was to paint on, and the temporary file is
        // removed.
        if (!painter_->begin(pdf_.get())) {
            painter_.reset();
            pdf_.reset();
            std::remove(tempPath_.c_str());
            return false;
        }
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    // Set last, so a failed start leaves the job closed.
    inDocument_ = true;
    return true;
}

// Opens a document if needed, under the last name used, or Untitled if there was none. The bytes
// gather in memory until endDocument.
bool PrintJob::rawData(const BYTE* data, size_t n) {
    if (!raw()) return false;
    if (!inDocument_ && !startDocument(docName_)) return false;
    rawBytes_.insert(rawBytes_.end(), data, data + n);
    return true;
}

// A raw job marks the page break with a form feed byte in its data.
bool PrintJob::newFrame() {
    if (raw()) return rawData(reinterpret_cast<const BYTE*>("\f"), 1);
    if (!inDocument_ && !startDocument(docName_)) return false;
    return pdf_->newPage();
}

// The job keeps ownership; the pointer is invalid once the document ends or is aborted. Raw jobs
// get null.
QPainter* PrintJob::painter() {
    if (raw()) return nullptr;
    if (!inDocument_ && !startDocument(docName_)) return nullptr;
    return painter_.get();
}

bool PrintJob::endDocument(ULONG* jobId) {
    if (!inDocument_) return false;
    // Cleared first, so the document counts as closed even when delivery fails, and the destructor
    // will not abort it again.
    inDocument_ = false;
    bool ok = true;
    if (raw() && type == OD_QUEUED) {
        // A queue served by a printer port gets its raw data there and never through CUPS, even if
        // the port fails. Such jobs report 0 as their id.
        if (const std::string port = portOfQueue(queue); !port.empty()) {
            ok = sendToPort(port, docName_, rawBytes_);
            rawBytes_.clear();
            if (!tempPath_.empty()) std::remove(tempPath_.c_str());
            tempPath_.clear();
            if (ok && jobId) *jobId = 0;
            return ok;
        }
    }
    if (raw()) {
        QFile f(QString::fromStdString(tempPath_));
        ok =
            f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            f.write(reinterpret_cast<const char*>(rawBytes_.data()),
                    static_cast<qint64>(rawBytes_.size())) == static_cast<qint64>(rawBytes_.size());
        f.close();
        rawBytes_.clear();
    } else {
        // Finishes the PDF, so it must precede both the release of the writer and the delivery of
        // the file.
        ok = painter_->end();
        painter_.reset();
        pdf_.reset();
    }
    ok = ok && deliver(tempPath_, jobId);
    // After a rename the path no longer exists and this does nothing; in the other cases it clears
    // the temporary file away.
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
    tempPath_.clear();
    return ok;
}

// Discards the document without delivering anything. It has no effect when none is open, so the
// destructor can call it at any time.
void PrintJob::abortDocument() {
    if (!inDocument_) return;
    inDocument_ = false;
    if (painter_) painter_->end();
    painter_.reset();
    pdf_.reset();
    rawBytes_.clear();
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
    tempPath_.clear();
}

bool PrintJob::deliver(const std::string& path, ULONG* jobId) {
    if (type == OD_DIRECT) {
        // The rename replaces an existing output file in one step, so readers see either the old
        // file or the complete new one.
        if (file.empty() || std::rename(path.c_str(), file.c_str()) != 0) return false;
        if (jobId) *jobId = 0;
        return true;
    }
    cups_option_t* cupsOptions = nullptr;
    int n = 0;
    for (const auto& [k, v] : options) n = cupsAddOption(k.c_str(), v.c_str(), n, &cupsOptions);
    // Added after the job options because a repeated name replaces the earlier value: a "copies"
    // entry in options gives way to the member.
    n = cupsAddOption("copies", std::to_string(copies).c_str(), n, &cupsOptions);
    if (raw()) n = cupsAddOption("raw", "true", n, &cupsOptions);
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), docName_.c_str(),
                                  n, cupsOptions);
    cupsFreeOptions(n, cupsOptions);
    // CUPS reports failure as 0. The option array has been freed by then, whatever the outcome.
    if (id <= 0) return false;
    if (jobId) *jobId = static_cast<ULONG>(id);
    return true;
}

// A document still open is thrown away, not printed; only endDocument delivers.
PrintJob::~PrintJob() {
    abortDocument();
}

}  // namespace gfx
