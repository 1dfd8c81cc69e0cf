/*
 * Opens, buffers and ends the delimited output file declared in DelimitedTextFile.h. OpenDevice
 * claims the file and resets the buffer state, EndLine calls Flush once a block fills, and Close
 * or Abandon end the file. lineStart_ marks where the unfinished line begins, so that Abandon
 * writes only the lines completed in the buffer; Flush makes it negative once part of that line
 * has reached the disk.
 */
#include "writer/DelimitedTextFile.h"

#include "foundation/CodePage.h"
#include "foundation/XException.h"

#include <QFile>

namespace {

[[noreturn]] void RaiseFileError(const char* what, const QFileDevice& device, const QString& path)
{
    XException::Raise(0, "%s (%s): %s", what, device.errorString().toLocal8Bit().constData(),
                      path.toLocal8Bit().constData());
}

} // namespace

DelimitedTextFile::DelimitedTextFile(char separator) : separator_(separator)
{
}

DelimitedTextFile::~DelimitedTextFile()
{
    Abandon();
}

void DelimitedTextFile::Open(const QString& path)
{
    OpenDevice(path, false);
}

void DelimitedTextFile::OpenNew(const QString& path)
{
    OpenDevice(path, true);
}

void DelimitedTextFile::OpenDevice(const QString& path, bool mustBeNew)
{
    // A second open raises naming the file already open, so an open file is never replaced
    // unwritten.
    if (device_)
        XException::Raise(0, "File already open: %s", path_.toLocal8Bit().constData());
    auto device = std::make_unique<QFile>(path);
    // Our own buffer does the blocking; a second one inside the device would only copy twice.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (mustBeNew ? QIODevice::NewOnly : QIODevice::Truncate);
    // With NewOnly the open fails when the file exists, which is how OpenNew claims the name.
    if (!device->open(mode))
        RaiseFileError("Could not open file", *device, path);
    device_ = std::move(device);
    path_ = path;
    buffer_.resize(0);
    // 80 KiB: EndLine flushes at 64 KiB, leaving room for the line that crosses that mark.
    buffer_.reserve(BlockSize + BlockSize / 4);
    lineStart_ = 0;
    atLineStart_ = true;
    flushed_ = 0;
}

void DelimitedTextFile::Flush()
{
    if (buffer_.isEmpty())
        return;
    WriteOut(buffer_.constData(), buffer_.size());
    flushed_ += buffer_.size();
    // A 70000-byte buffer whose last line starts at 69990 leaves lineStart_ at -10; Abandon then
    // writes nothing more from the buffer.
    lineStart_ -= buffer_.size(); // negative: the unfinished line is partly on disk already
    buffer_.resize(0);
}

void DelimitedTextFile::WriteOut(const char* data, qsizetype length)
{
    if (!device_)
        XException::Raise(0, "Error writing to file, not open: %s", path_.toLocal8Bit().constData());
    while (length > 0) {
        // write may take fewer bytes than offered: the loop goes on from where it stopped, and
        // only zero or -1 raises.
        const qint64 written = device_->write(data, length);
        if (written <= 0) {
            writeFailed_ = true;
            RaiseFileError("Error writing to file", *device_, path_);
        }
        data += written;
        length -= written;
    }
}

void DelimitedTextFile::WriteText(const QString& text)
{
    WriteLine(QByteArrayView(FileCodePage().FromUnicode(text)));
}

void DelimitedTextFile::Close()
{
    if (!device_)
        return;
    try {
        Flush();
        device_->close();
        if (device_->error() != QFileDevice::NoError)
            RaiseFileError("Error closing file", *device_, path_);
    } catch (...) {
        Abandon();
        throw;
    }
    Reset();
}

void DelimitedTextFile::Abandon() noexcept
{
    if (!device_)
        return;
    // Only bytes before lineStart_, the completed lines, are written; after a failed write nothing
    // is tried again.
    if (lineStart_ > 0 && !writeFailed_) {
        try {
            WriteOut(buffer_.constData(), lineStart_);
        } catch (...) {
            // Already failing: the caller reports the first error, not this one.
        }
    }
    Reset();
}

// flushed_ and path_ are kept, so Path and BytesWritten still report a closed file.
void DelimitedTextFile::Reset() noexcept
{
    device_.reset();
    writeFailed_ = false;
    buffer_.resize(0);
    lineStart_ = 0;
    atLineStart_ = true;
}
