#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Writes photos (WritePhoto) on worker threads while the caller goes on reading rows: decoding and
// encoding an image costs far more than reading it, and a school has thousands of photos.
//
// Every photo goes to the worker that its file name selects, and each worker writes its photos in
// the order given, so photos for one file are handled one after another in row order, exactly as
// one thread would (the first that yields a file wins). Each worker holds a few photos at most:
// Add waits while its worker's queue is full, so memory does not grow with the school.
class PhotoConverter
{
public:
    // workers == 0 takes one worker per processor core, at most eight.
    explicit PhotoConverter(std::size_t workers = 0);
    ~PhotoConverter(); // finishes every photo given
    PhotoConverter(const PhotoConverter&) = delete;
    PhotoConverter& operator=(const PhotoConverter&) = delete;

    // Queues one photo; the arguments are those of WritePhoto.
    void Add(QByteArray imageBytes, const QString& photoName, const QString& exportFolder, int kind);
    // Returns once every photo given so far is written (or skipped, as WritePhoto does).
    void Finish();

private:
    struct Job
    {
        QByteArray imageBytes;
        QString photoName;
        QString exportFolder;
        int kind = 0;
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

    static void Run(Worker& worker);

    std::vector<std::unique_ptr<Worker>> workers_;
};
