// Handover: where one thread leaves batches of work for another, in order,
// holding at most a bounded amount: the link between the stages that read,
// convert and take a result (read_ahead.h, find_documents.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "base/status.h"

namespace db {

template <class Batch>
class Handover {
 public:
  // limit: the most cost (a measure the producer chooses, such as bytes)
  // held at once; a single batch is always taken, however costly.
  explicit Handover(std::size_t limit) : limit_(limit) {}
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

  // Producer: queues batch, first waiting while the batches queued fill the
  // limit. False, and nothing queued, once the consumer wants no more.
  bool Put(Batch batch, std::size_t cost) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || queued_.empty() || held_ + cost <= limit_; });
    if (stopped_) return false;
    held_ += cost;
    queued_.emplace_back(std::move(batch), cost);
    changed_.notify_all();
    return true;
  }

  // Producer: whether the consumer is waiting; then what is made is better
  // handed over at once than kept for a fuller batch.
  bool ConsumerWaits() const { return consumerWaits_.load(std::memory_order_relaxed); }

  // Producer: no more batches come; end says how the work ended.
  void Close(Status end) {
    std::lock_guard lock(mutex_);
    end_ = std::move(end);
    closed_ = true;
    changed_.notify_all();
  }

  // Consumer: the next batch, waiting for it; false when there are no more.
  bool Take(Batch& batch) {
    std::unique_lock lock(mutex_);
    if (queued_.empty() && !closed_) {
      consumerWaits_ = true;
      changed_.wait(lock, [&] { return !queued_.empty() || closed_; });
      consumerWaits_ = false;
    }
    if (queued_.empty()) return false;
    batch = std::move(queued_.front().first);
    held_ -= queued_.front().second;
    queued_.pop_front();
    changed_.notify_all();
    return true;
  }

  // Consumer, once Take has returned false: how the work ended.
  Status End() {
    std::lock_guard lock(mutex_);
    return end_;
  }

  // Consumer: wants no more batches; the producer learns it at its next Put.
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<Batch, std::size_t>> queued_;  // with their costs
  std::size_t held_ = 0;                              // the costs queued
  std::atomic<bool> consumerWaits_ = false;
  bool closed_ = false;
  bool stopped_ = false;
  Status end_ = Status::Ok();
};

}  // namespace db
