#pragma once
// One replaceable instance of a type for the whole process, the pattern behind every Instance()
// and every platform service: made on first use, dropped by Reset (the next use makes a fresh
// one), swapped by Replace (tests point a service at a scratch root). Thread-safe. A shared
// pointer keeps its instance alive while held; a raw pointer from Get is valid until the next
// Reset or Replace. A replaced instance is destroyed outside the lock, so its destructor may wait
// for threads that still ask for the current one.
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

template <typename T>
class CProcessWide {
public:
    CProcessWide() = default;
    CProcessWide(const CProcessWide&) = delete;
    CProcessWide& operator=(const CProcessWide&) = delete;

    // `make` returns a T* or a shared pointer to T (or to a class derived from it).
    template <typename Make>
    std::shared_ptr<T> Shared(Make make) {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (!m_instance) m_instance = std::shared_ptr<T>(make());
        return m_instance;
    }

    template <typename Make>
    T* Get(Make make) {
        return Shared(make).get();
    }

    // Returns the instance it replaced.
    std::shared_ptr<T> Replace(std::shared_ptr<T> next) {
        std::lock_guard<std::mutex> lock(m_mtx);
        std::swap(m_instance, next);
        return next;
    }

    void Reset() { Replace(nullptr); }

private:
    std::mutex m_mtx;
    std::shared_ptr<T> m_instance;
};

// The process's one holder for T. Never destroyed: threads still running while the process ends
// find it, and its instance, intact.
template <typename T>
CProcessWide<T>& ProcessWide() {
    static CProcessWide<T>* const holder = new CProcessWide<T>();
    return *holder;
}

}  // namespace platform
