#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QFileDevice;

// The output of the import-file writer: fields joined by a separator (TAB for every file this system
// writes), lines ended by CR LF, bytes written unchanged — no quoting, no escaping, no conversion.
//
// Output is collected in one buffer and handed to the operating system in blocks, so a table of
// millions of rows costs far fewer writes than rows. Nothing reaches the disk before Close (or
// before a block fills), which is why every caller must Close or Abandon explicitly.
//
// Two ways to open:
//  - Open: the file is created or emptied in place.
//  - OpenReplacing: the text goes to a temporary file beside the target, and Close renames it over
//    the target in one step, so a reader never sees half a file and a failed write leaves the old
//    file as it was (the main PDE file, the table files, the update files).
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
    // Writes into a temporary file in the target's folder; Close puts it in the target's place.
    void OpenReplacing(const QString& path);
    bool IsOpen() const noexcept { return device_ != nullptr; }
    const QString& Path() const noexcept { return path_; }

    // A field: the separator first unless the line is just starting, then the bytes.
    void WriteField(QByteArrayView bytes)
    {
        BeginField();
        buffer_.append(bytes);
    }
    // A field whose bytes the producer appends itself to the buffer it is given, so a cell's value
    // goes straight into the output without a copy of its own. The producer must only append.
    template <class Producer>
    void WriteFieldWith(Producer&& produce)
    {
        BeginField();
        produce(buffer_);
    }
    // CR LF; the next field starts a line. Hands a full block to the operating system.
    void EndLine()
    {
        buffer_.append("\r\n", 2);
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

    // Writes what is buffered and keeps the file open: a file opened with OpenReplacing then waits,
    // complete, for Close to put it in place, so several files can be replaced together. Raises on
    // failure after abandoning the file.
    void Finish();
    // Writes what is buffered and closes; for OpenReplacing, replaces the target. Raises on failure
    // (the temporary file of OpenReplacing is then removed and the target keeps its old content).
    void Close();
    // Ends the file after a failure without raising. Complete lines already written stay in a file
    // opened with Open; the unfinished line is dropped so the importer never reads a torn row.
    // A file opened with OpenReplacing is discarded and the target keeps its old content.
    void Abandon() noexcept;

private:
    static constexpr qsizetype BlockSize = 64 * 1024;

    void OpenDevice(std::unique_ptr<QFileDevice> device, const QString& path);
    void BeginField()
    {
        if (!atLineStart_)
            buffer_.append(separator_);
        atLineStart_ = false;
    }
    void Flush();
    void WriteOut(const char* data, qsizetype length);
    void Reset() noexcept;

    char separator_;
    std::unique_ptr<QFileDevice> device_;
    bool replacing_ = false;
    bool writeFailed_ = false; // a failed write is not retried when abandoning
    QString path_;
    QByteArray buffer_;
    qsizetype lineStart_ = 0; // where the unfinished line begins in buffer_
    bool atLineStart_ = true;
    qint64 flushed_ = 0;
};
