#pragma once

#include "util/WorkerSignals.h"

#include <QRunnable>
#include <QVariant>

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// Runs one job on a thread pool and reports its outcome through its WorkerSignals: result or
// error, then finished. A job that takes a WorkerSignals * as its last parameter is given the
// worker's own signal set; any other job runs with its own arguments only.
class Worker : public QRunnable {
  public:
    template <typename Func, typename... Args>
    explicit Worker(Func func, Args... args);
    ~Worker() override;

    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Made on the constructing thread; connect to it before handing the worker to the pool.
    WorkerSignals *workerSignals() const { return m_signals; }

    // Never throws: every failure of the job becomes the error signal.
    void run() override;

  private:
    template <typename T>
    struct IsOptional : std::false_type {};
    template <typename T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    template <typename Result>
    static QVariant toVariant(Result &&value);

    std::function<QVariant(WorkerSignals *)> m_func;
    WorkerSignals *m_signals;
};

template <typename Result>
QVariant Worker::toVariant(Result &&value) {
    using Plain = std::remove_cvref_t<Result>;
    if constexpr (std::is_same_v<Plain, QVariant>) {
        return std::forward<Result>(value);
    } else if constexpr (IsOptional<Plain>::value) {
        return value ? QVariant::fromValue(*std::forward<Result>(value)) : QVariant();
    } else {
        return QVariant::fromValue(std::forward<Result>(value));
    }
}

template <typename Func, typename... Args>
Worker::Worker(Func func, Args... args) : m_signals(new WorkerSignals) {
    m_func = [func = std::move(func),
              arguments = std::make_tuple(std::move(args)...)](WorkerSignals *signalSet) mutable -> QVariant {
        return std::apply(
            [&](auto &...arg) -> QVariant {
                if constexpr (std::is_invocable_v<Func &, decltype(arg)..., WorkerSignals *>) {
                    using Result = std::invoke_result_t<Func &, decltype(arg)..., WorkerSignals *>;
                    if constexpr (std::is_void_v<Result>) {
                        std::invoke(func, arg..., signalSet);
                        return {};
                    } else {
                        return toVariant(std::invoke(func, arg..., signalSet));
                    }
                } else {
                    static_assert(
                        std::is_invocable_v<Func &, decltype(arg)...>,
                        "the job must be callable with its arguments, with or without the signal set");
                    using Result = std::invoke_result_t<Func &, decltype(arg)...>;
                    if constexpr (std::is_void_v<Result>) {
                        std::invoke(func, arg...);
                        return {};
                    } else {
                        return toVariant(std::invoke(func, arg...));
                    }
                }
            },
            arguments);
    };
}
