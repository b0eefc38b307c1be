// @file The desktop backend's services: libcurl on a worker thread, timers on one thread.
#include "platform/services/Http.h"
#include "platform/services/Timers.h"

namespace platform {

std::unique_ptr<HttpClient> makeHttpClient(HttpLimits limits, std::string userAgent) {
    return makeCurlHttpClient(limits, std::move(userAgent));
}
std::unique_ptr<TimerService> makeTimerService() { return makeThreadTimerService(); }

}  // namespace platform
