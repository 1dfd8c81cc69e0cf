// The least work a first export's photos can do through the same stack as the extractor: read the
// photo rows through the same driver manager and driver with the program's own statements, convert
// each image to a JPEG of quality 80 with Magick++ on as many worker threads as the program uses (one
// per core, at most eight; the library itself on one thread, as the program sets it), and write the
// files. The image's format is named from its first bytes (the library's own detection tries every
// coder) and the JPEG is encoded into memory and written with one call (the library's own file
// output resolves and checks the path several dozen system calls deep). No limits, no writing beside
// the file and renaming, no log.
//
//   photo_floor --dsn NAME [--user U] [--pwd P] --sql FILE --out DIR
//
// FILE holds the photo statements of a run, one per line. The image is the last column of a row, the
// file name the second column when the result has three or more and that is not blank, else the first
// (student number, else student id; staff id). Result i writes into DIR/i/. Prints the photos
// converted and the seconds from the first statement to the last file written.

#include <Magick++.h>
#include "OdbcFloor.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace odbcfloor;

// One column of the current row, whole: character data as SQL_C_CHAR, binary as bytes. False for NULL.
bool ReadColumn(SQLHSTMT statement, SQLUSMALLINT column, bool binary, std::string& out)
{
    out.clear();
    const SQLSMALLINT target = binary ? SQL_C_BINARY : SQL_C_CHAR;
    const SQLLEN terminator = binary ? 0 : 1;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, target, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        Check(rc, "SQLGetData", SQL_HANDLE_STMT, statement);
        if (indicator == SQL_NULL_DATA)
            return false;
        const SQLLEN room = SQLLEN(sizeof buffer) - terminator;
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            out.append(buffer, std::size_t(room));
            continue;
        }
        out.append(buffer, std::size_t(indicator));
        return true;
    }
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct Photo
{
    std::string bytes;
    std::string path;
};

// Photos waiting for a worker: at most 16 per worker, as in the program.
class Queue
{
public:
    explicit Queue(std::size_t limit) : limit_(limit) {}

    void Push(Photo photo)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return photos_.size() < limit_; });
        photos_.push_back(std::move(photo));
        lock.unlock();
        ready_.notify_one();
    }
    bool Pop(Photo& photo)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !photos_.empty() || closed_; });
        if (photos_.empty())
            return false;
        photo = std::move(photos_.front());
        photos_.pop_front();
        lock.unlock();
        room_.notify_one();
        return true;
    }
    void Close()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Photo> photos_;
    bool closed_ = false;
};

// The coder for the image's signature; empty when it is none of the five the program converts.
const char* CoderOf(const std::string& bytes)
{
    const auto starts = [&bytes](const char* signature, std::size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return "JPEG";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "PNG";
    if (starts("BM", 2))
        return "BMP";
    if (starts("GIF8", 4))
        return "GIF";
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return "TIFF";
    return "";
}

void Convert(Queue& queue, std::size_t& written)
{
    Photo photo;
    while (queue.Pop(photo)) {
        try {
            Magick::Image image;
            image.magick(CoderOf(photo.bytes));
            image.read(Magick::Blob(photo.bytes.data(), photo.bytes.size()));
            image.magick("JPEG");
            image.quality(80);
            Magick::Blob jpeg;
            image.write(&jpeg);
            std::FILE* file = std::fopen(photo.path.c_str(), "wb");
            if (!file)
                continue;
            const bool whole = std::fwrite(jpeg.data(), 1, jpeg.length(), file) == jpeg.length();
            if (std::fclose(file) == 0 && whole)
                ++written;
        } catch (const Magick::Exception&) {
            // An image the library cannot read is skipped, as in the program.
        }
    }
}

std::size_t RunStatement(SQLHDBC connection, const std::string& sql, const std::string& folder, Queue& queue)
{
    Handle statement(SQL_HANDLE_STMT, connection);
    SQLHSTMT stmt = statement.get();
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    Check(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS), ("SQLExecDirect: " + sql).c_str(), SQL_HANDLE_STMT,
          stmt);
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(stmt, &columns), "SQLNumResultCols", SQL_HANDLE_STMT, stmt);
    if (columns < 2)
        throw std::runtime_error("a photo statement needs a name and an image column: " + sql);
    std::size_t rows = 0;
    std::string first, second, image;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
        ReadColumn(stmt, 1, false, first);
        std::string name = Trimmed(first);
        if (columns >= 3) {
            ReadColumn(stmt, 2, false, second);
            if (!Trimmed(second).empty())
                name = Trimmed(second);
        }
        if (!ReadColumn(stmt, SQLUSMALLINT(columns), true, image) || image.empty())
            continue;
        queue.Push(Photo{std::move(image), folder + "/" + name + ".jpg"});
        image = std::string();
        ++rows;
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const DataSource database = SourceOptions(argc, argv);
        const std::string outDir = Option(argc, argv, "--out", nullptr);

        Magick::InitializeMagick(*argv);
        Magick::ResourceLimits::thread(1);
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

        const Connection connection(database.dsn, database.user, database.password);

        const auto start = std::chrono::steady_clock::now();
        Queue queue(16 * workers);
        std::vector<std::size_t> written(workers, 0);
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < workers; ++i)
            threads.emplace_back([&queue, &written, i] { Convert(queue, written[i]); });
        std::size_t photos = 0;
        for (std::size_t i = 0; i < database.statements.size(); ++i) {
            const std::string folder = outDir + "/" + std::to_string(i + 1);
            std::filesystem::create_directories(folder);
            photos += RunStatement(connection.get(), database.statements[i], folder, queue);
        }
        queue.Close();
        for (std::thread& thread : threads)
            thread.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::size_t files = 0;
        for (std::size_t count : written)
            files += count;
        std::printf("%zu statements, %zu photos read, %zu written, workers %u, seconds %.6f\n", database.statements.size(),
                    photos, files, workers, seconds);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "photo_floor: %s\n", error.what());
        return 1;
    }
}
