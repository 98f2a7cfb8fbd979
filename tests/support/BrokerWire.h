#pragma once
// Messages between the test-server broker (tests/servers/TestServerBroker.cpp, a Linux program)
// and the Windows builds of the test servers, which ask it over loopback: a line with the count
// of fields, then each field as a line with its length and its bytes. A field may hold any byte,
// so a whole served file or an nginx configuration travels as it is.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

std::string EncodeMessage(const std::vector<std::string>& fields);

class CMessageReader {
public:
    // `read` fills up to `size` bytes and gives how many; 0 or less at the end or on an error.
    using ReadFn = std::function<long(char* data, size_t size)>;
    explicit CMessageReader(ReadFn read) : m_read(std::move(read)) {}

    // The next message; false at the end of the stream or for one that is not well formed.
    bool Next(std::vector<std::string>& fields);

private:
    bool Fill();
    bool Number(size_t& value);
    bool Bytes(size_t size, std::string& out);

    ReadFn m_read;
    std::string m_buffer;
    size_t m_nAt = 0;
};

}  // namespace testsupport
