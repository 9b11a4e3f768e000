#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Orv::Platform {
namespace {

int DefaultButton(unsigned style) {
    switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

int StandardErrorBox(const std::string& text, const std::string& caption, unsigned style) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultButton(style);
}

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler = StandardErrorBox;
    return handler;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(HandlerMutex());
        handler = Handler();
    }
    return handler(text, caption, style);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    MessageBoxHandler previous = std::move(Handler());
    Handler() = handler ? std::move(handler) : MessageBoxHandler(StandardErrorBox);
    return previous;
}

}  // namespace Orv::Platform
