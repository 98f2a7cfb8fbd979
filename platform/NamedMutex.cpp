/*
 * Builds the mutex as a pthread mutex placed in a shared memory block after a ready marker. Create
 * constructs it and initialises it as process-shared, robust and recursive, then publishes the
 * marker; Open refuses a block without the marker. Lock maps the pthread results to Acquired,
 * Abandoned or Failed.
 */
#include "platform/NamedMutex.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "platform/NamedObjectScope.h"
#include "platform/SharedObject.h"

namespace platform {
namespace {

constexpr uint32_t kReady = 0x4D545831;  // "MTX1"

struct MutexBlock {
    std::atomic<uint32_t> nReady;
    pthread_mutex_t mtx;
};

MutexBlock* Block(const CSharedObject& object) {
    return reinterpret_cast<MutexBlock*>(object.View());
}

bool InitShared(pthread_mutex_t* mtx) {
    pthread_mutexattr_t attr;
    if (::pthread_mutexattr_init(&attr) != 0) return false;
    // Process-shared lets other processes lock it, robust turns a dead owner into EOWNERDEAD
    // instead of a hang, and recursive lets the holding thread lock again. The && stops at the
    // first failed step, which fails the whole set.
    const bool ok = ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                    ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                    ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    ::pthread_mutex_init(mtx, &attr) == 0;
    ::pthread_mutexattr_destroy(&attr);
    return ok;
}

}  // namespace

CNamedMutex::CNamedMutex(std::unique_ptr<CSharedObject> object) : m_pObject(std::move(object)) {}

CNamedMutex::~CNamedMutex() = default;

std::unique_ptr<CNamedMutex> CNamedMutex::Create(const std::wstring& name) {
    auto object = CSharedObject::Create(SystemObjectName(NamedObjectKind::Mutex, name), sizeof(MutexBlock));
    if (!object) return nullptr;
    MutexBlock* block = new (object->View()) MutexBlock;
    if (!InitShared(&block->mtx)) return nullptr;
    // Written after the mutex is initialised; Open's acquire load pairs with it.
    block->nReady.store(kReady, std::memory_order_release);
    return std::unique_ptr<CNamedMutex>(new CNamedMutex(std::move(object)));
}

std::unique_ptr<CNamedMutex> CNamedMutex::Open(const std::wstring& name) {
    auto object = CSharedObject::Open(SystemObjectName(NamedObjectKind::Mutex, name), sizeof(MutexBlock));
    if (!object || Block(*object)->nReady.load(std::memory_order_acquire) != kReady) return nullptr;
    return std::unique_ptr<CNamedMutex>(new CNamedMutex(std::move(object)));
}

CNamedMutex::LockResult CNamedMutex::Lock() {
    pthread_mutex_t* mtx = &Block(*m_pObject)->mtx;
    const int rc = ::pthread_mutex_lock(mtx);
    if (rc == 0) return LockResult::Acquired;
    if (rc == EOWNERDEAD) {
        // The owner died holding it: we hold it now, and mark it usable again.
        ::pthread_mutex_consistent(mtx);
        return LockResult::Abandoned;
    }
    return LockResult::Failed;
}

void CNamedMutex::Unlock() {
    ::pthread_mutex_unlock(&Block(*m_pObject)->mtx);
}

}  // namespace platform
