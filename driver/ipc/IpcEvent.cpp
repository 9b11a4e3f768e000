/*
 * A std::exception from creation ends here, so callers must test IsValid themselves.
 */
#include "driver/ipc/IpcEvent.h"

#include <exception>

CIpcEvent::CIpcEvent(const std::string& name) : name_(name) {
    try {
        event_ = Orv::Platform::NamedEvent::CreateOrOpen(name);
    } catch (const std::exception&) {
        event_ = {};
    }
}
