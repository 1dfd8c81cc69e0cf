#pragma once

#include "foundation/RowBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <memory>

class QFile;

// The output of the import-file writer: fields joined by a separator (TAB for every file this system
// writes), lines ended by CR LF, no quoting, no escaping, no conversion. The one rule a field's bytes
// obey: a TAB, CR or LF (or the separator) inside a field is written as a blank, as the text value
// functions already write them, so that no value of any column can shift the columns or split the
// record, whichever routine produced it.
//
// Output is collected in one buffer and handed to the operating system in blocks, so a table of
// millions of rows costs far fewer writes than rows. Nothing reaches the disk before Close (or
// before a block fills), which is why every caller must Close or Abandon explicitly.
//
// A finished file is not synced to disk here: the files of a run are staged and FileSetCommit syncs
// them all at once before it puts any in place, one journal commit instead of one per file.
//
// Every failure is raised as XException naming the path.
class DelimitedTextFile
{
public:
    explicit DelimitedTextFile(char separator = '\t');
    ~DelimitedTextFile(); // an open file is abandoned: see Abandon
    DelimitedTextFile(const DelimitedTextFile&) = delete;
    DelimitedTextFile& operator=(const DelimitedTextFile&) = delete;

    // Creates the file, or empties an existing one. Raises "Could not open file (<reason>): <path>".
    void Open(const QString& path);
    // Creates a file that must not exist yet: the name is claimed by the creation itself, so two
    // writers can never share it. Raises "Could not open file (<reason>): <path>" when it exists.
    void OpenNew(const QString& path);
    bool IsOpen() const noexcept { return device_ != nullptr; }
    const QString& Path() const noexcept { return path_; }

    // A field: the separator first unless the line is just starting, then the bytes (a TAB, CR or LF
    // among them as a blank).
    void WriteField(QByteArrayView bytes)
    {
        BeginField();
        const qsizetype start = buffer_.size();
        rowbytes::Append(buffer_, std::string_view(bytes.data(), std::size_t(bytes.size())));
        BlankBreaks(start);
    }
    // A field whose bytes the producer appends itself to the buffer it is given, so a cell's value
    // goes straight into the output without a copy of its own. The producer must only append.
    template <class Producer>
    void WriteFieldWith(Producer&& produce)
    {
        BeginField();
        const qsizetype start = buffer_.size();
        produce(buffer_);
        BlankBreaks(start);
    }
    // CR LF; the next field starts a line. Hands a full block to the operating system.
    void EndLine()
    {
        rowbytes::Append(buffer_, std::string_view("\r\n", 2));
        atLineStart_ = true;
        lineStart_ = buffer_.size();
        if (buffer_.size() >= BlockSize)
            Flush();
    }
    // A whole line of text (comments, pragmas, header lines): the bytes, then CR LF.
    void WriteLine(QByteArrayView bytes)
    {
        buffer_.append(bytes);
        EndLine();
    }
    // The same for a text of the program's own: written in the files' code page (FileCodePage).
    void WriteText(const QString& text);

    // Bytes written since Open, buffered ones included.
    qint64 BytesWritten() const noexcept { return flushed_ + buffer_.size(); }

    // Writes what is buffered and closes the file. Raises on failure after abandoning the file.
    void Close();
    // Ends the file after a failure without raising. Complete lines already written stay; the
    // unfinished line is dropped so the importer never reads a torn row.
    void Abandon() noexcept;

private:
    static constexpr qsizetype BlockSize = 64 * 1024;

    void OpenDevice(const QString& path, bool mustBeNew);
    void BeginField()
    {
        if (!atLineStart_)
            rowbytes::Append(buffer_, separator_);
        atLineStart_ = false;
    }
    // Every cell of every file passes here. A field without a byte below 14 (nearly every one) is
    // found clean eight bytes at a time; only then is it blanked byte by byte, in place.
    void BlankBreaks(qsizetype from)
    {
        const char* const start = buffer_.constData() + from;
        const auto length = std::size_t(buffer_.size() - from);
        const bool separatorBelow14 = static_cast<unsigned char>(separator_) < 14;
        if (!rowbytes::HasControlBelow14(start, length) &&
            (separatorBelow14 || std::memchr(start, separator_, length) == nullptr))
            return;
        constexpr unsigned breaks = (1u << '\t') | (1u << '\n') | (1u << '\r');
        char* const end = buffer_.data() + buffer_.size();
        for (char* at = buffer_.data() + from; at != end; ++at) {
            const auto c = static_cast<unsigned char>(*at);
            if ((c <= '\r' && ((breaks >> c) & 1u)) || *at == separator_)
                *at = ' ';
        }
    }
    void Flush();
    void WriteOut(const char* data, qsizetype length);
    void Reset() noexcept;

    char separator_;
    std::unique_ptr<QFile> device_;
    bool writeFailed_ = false; // a failed write is not retried when abandoning
    QString path_;
    QByteArray buffer_;
    qsizetype lineStart_ = 0; // where the unfinished line begins in buffer_
    bool atLineStart_ = true;
    qint64 flushed_ = 0;
};
