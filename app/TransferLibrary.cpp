/*
 * Starts and stops libcurl's process-wide state for the run's transfers.
 */
#include "app/TransferLibrary.h"

#include <curl/curl.h>

bool StartTransferLibrary() {
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void StopTransferLibrary() {
    curl_global_cleanup();
}
