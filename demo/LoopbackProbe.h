#pragma once
// Whether the demo's release server is back: a plain connection attempt to the loopback address.

namespace demo {

// True when something accepts connections on 127.0.0.1:port.
bool AcceptsOnLoopback(int port);

}  // namespace demo
