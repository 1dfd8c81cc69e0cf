#pragma once

#include "engine/PhotoResult.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes photos (WritePhoto) on worker threads while the caller goes on reading rows: decoding and
// encoding an image costs far more than reading it, and a school has thousands of photos.
//
// Every photo goes to the worker that its file name selects, and each worker writes its photos in
// the order given, so photos for one file are handled one after another in row order, exactly as
// one thread would (the first that yields a file wins). Memory does not grow with the school: Add
// waits while its worker holds a few photos already, or while the photos given and not yet written
// hold photolimits::QueuedBytes of data together (one photo is always taken when none is waiting).
class PhotoConverter
{
public:
    // workers == 0 takes one worker per processor core, at most eight.
    explicit PhotoConverter(std::size_t workers = 0);
    ~PhotoConverter(); // finishes every photo given
    PhotoConverter(const PhotoConverter&) = delete;
    PhotoConverter& operator=(const PhotoConverter&) = delete;

    // Queues one photo; the arguments are those of WritePhoto. The data is moved, never copied.
    void Add(std::string imageBytes, const QString& photoName, const QString& exportFolder, int kind);
    // Counts a photo whose data was left unread in the database because it is larger than
    // photolimits::MaxBytes.
    void AddTooLarge(const QString& photoName);
    // Counts a photo whose file exists already, so its data was left unread.
    void AddExisting(const QString& photoName);
    // Returns once every photo given so far is written (or skipped, as WritePhoto does), with what
    // became of them since the converter was made.
    PhotoTally Finish();

private:
    struct Job
    {
        std::string imageBytes;
        QString photoName;
        QString exportFolder;
        int kind = 0;
        std::uint64_t row = 0;
    };
    struct Worker
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> queue;
        bool busy = false;
        bool stopping = false;
        std::thread thread;
    };

    void Run(Worker& worker);
    void Release(std::uint64_t bytes, PhotoResult result, const QString& photoName, std::uint64_t row);

    std::vector<std::unique_ptr<Worker>> workers_;
    // Data held by queued and converting photos, and the results so far, shared by all workers.
    std::mutex heldMutex_;
    std::condition_variable heldReleased_;
    std::uint64_t heldBytes_ = 0;
    PhotoTally tally_;
    std::uint64_t rows_ = 0; // photos given so far; touched by the caller's thread only
};
