/*
 * Puts the COM apartment calls behind plain types for the tests.
 */
#include "ComProbe.h"

#include <objbase.h>
#include <windows.h>

namespace uitest {

ComApartment CurrentComApartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(::CoGetApartmentType(&type, &qualifier))) return ComApartment::None;
    // A thread in the implicit MTA never entered COM itself, so it is reported as None.
    if (type == APTTYPE_MTA && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) return ComApartment::None;
    return type == APTTYPE_MTA ? ComApartment::Multithreaded : ComApartment::SingleThreaded;
}

bool EnterMultithreadedCom() {
    return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

void LeaveCom() {
    ::CoUninitialize();
}

}  // namespace uitest
