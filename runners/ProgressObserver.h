#pragma once
// IProgressObserver: what the chainer's protocol loop reports, on the thread that runs the loop.
#include <cstdint>

class IProgressObserver {
public:
    virtual ~IProgressObserver() = default;
    // The combined download and install progress, 0-255.
    virtual void OnProgress(uint8_t progress) = 0;
    // The chained installer has finished (or ended); `result` is its HRESULT.
    virtual void Finished(int32_t result) = 0;
    // A message from the chained installer; the return value is written back as its response.
    virtual uint32_t Send(uint32_t code, const uint8_t* data, uint32_t length) = 0;
};
