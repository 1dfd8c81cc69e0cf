#include "engine/PhotoConverter.h"

#include "engine/ImageLibrary.h"
#include "engine/PhotoDatasets.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr std::size_t QueueLimit = 16; // photos waiting per worker
// Beyond this, more workers would mostly hold more photos in memory: the main thread reading and
// logging the rows would not keep them busy.
constexpr unsigned MostWorkers = 8;

} // namespace

PhotoConverter::PhotoConverter(std::size_t workers)
{
    if (workers == 0)
        workers = std::clamp(std::thread::hardware_concurrency(), 1u, MostWorkers);
    PrepareImageLibrary(); // once, before any worker uses it
    for (std::size_t i = 0; i < workers; ++i) {
        workers_.push_back(std::make_unique<Worker>());
        Worker& worker = *workers_.back();
        worker.thread = std::thread([this, &worker] { Run(worker); });
    }
}

PhotoConverter::~PhotoConverter()
{
    for (const std::unique_ptr<Worker>& worker : workers_) {
        {
            const std::lock_guard<std::mutex> lock(worker->mutex);
            worker->stopping = true;
        }
        worker->changed.notify_all();
    }
    for (const std::unique_ptr<Worker>& worker : workers_)
        worker->thread.join();
}

void PhotoConverter::Add(std::string imageBytes, const QString& photoName, const QString& exportFolder, int kind)
{
    const std::uint64_t row = rows_++;
    if (imageBytes.empty()) {
        Release(0, PhotoResult::NoData, photoName, row); // WritePhoto writes nothing for it either
        return;
    }
    const std::uint64_t size = imageBytes.size();
    {
        std::unique_lock<std::mutex> lock(heldMutex_);
        heldReleased_.wait(lock, [&] { return heldBytes_ == 0 || heldBytes_ + size <= photolimits::QueuedBytes; });
        heldBytes_ += size;
    }
    // Names that end in one file go to one worker, which keeps their order.
    const std::size_t index = qHash(PhotoFileName(photoName)) % workers_.size();
    Worker& worker = *workers_[index];
    std::unique_lock<std::mutex> lock(worker.mutex);
    worker.changed.wait(lock, [&worker] { return worker.queue.size() < QueueLimit; });
    worker.queue.push_back(Job{std::move(imageBytes), photoName, exportFolder, kind, row});
    lock.unlock();
    worker.changed.notify_all();
}

void PhotoConverter::AddTooLarge(const QString& photoName)
{
    Release(0, PhotoResult::TooManyBytes, photoName, rows_++);
}

void PhotoConverter::AddExisting(const QString& photoName)
{
    Release(0, PhotoResult::Exists, photoName, rows_++);
}

PhotoTally PhotoConverter::Finish()
{
    for (const std::unique_ptr<Worker>& worker : workers_) {
        std::unique_lock<std::mutex> lock(worker->mutex);
        worker->changed.wait(lock, [&] { return worker->queue.empty() && !worker->busy; });
    }
    const std::lock_guard<std::mutex> lock(heldMutex_);
    return tally_;
}

void PhotoConverter::Run(Worker& worker)
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(worker.mutex);
            worker.changed.wait(lock, [&worker] { return !worker.queue.empty() || worker.stopping; });
            if (worker.queue.empty())
                return; // stopping, and nothing left
            job = std::move(worker.queue.front());
            worker.queue.pop_front();
            worker.busy = true;
        }
        worker.changed.notify_all(); // room in the queue
        const PhotoResult result = WritePhoto(job.imageBytes, job.photoName, job.exportFolder, job.kind);
        const std::uint64_t size = job.imageBytes.size();
        job.imageBytes = std::string(); // the data goes before Add may take more
        Release(size, result, job.photoName, job.row);
        {
            const std::lock_guard<std::mutex> lock(worker.mutex);
            worker.busy = false;
        }
        worker.changed.notify_all(); // Finish may be waiting
    }
}

void PhotoConverter::Release(std::uint64_t bytes, PhotoResult result, const QString& photoName, std::uint64_t row)
{
    {
        const std::lock_guard<std::mutex> lock(heldMutex_);
        heldBytes_ -= bytes;
        tally_.Count(result, photoName, row);
    }
    heldReleased_.notify_all();
}
