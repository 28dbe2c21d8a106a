#include "allocationspy.h"

#include <windows.h>
#include <objbase.h>

#include <mutex>
#include <set>

namespace {

class Spy final : public IMallocSpy, public AllocationSpy {
public:
    Spy() { registered_ = CoRegisterMallocSpy(this) == S_OK; }

    void start() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        watching_ = registered_;
        count_ = 0;
        live_.clear();
    }
    std::size_t allocations() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    std::size_t outstanding() const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return live_.size();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IMallocSpy) {
            *object = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives as long as the process: no counting of references.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (watching_ && block != nullptr) {
            ++count_;
            live_.insert(block);
        }
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(block);
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** newBlock, BOOL) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(block);
        *newBlock = block;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override { return PostAlloc(block); }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int allocated) override { return allocated; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    mutable std::mutex mutex_;
    bool registered_ = false;
    bool watching_ = false;
    std::size_t count_ = 0;
    std::set<void*> live_;
};

}  // namespace

AllocationSpy& AllocationSpy::instance() {
    static Spy* spy = new Spy;  // never revoked: blocks it saw may be freed at any time
    return *spy;
}
