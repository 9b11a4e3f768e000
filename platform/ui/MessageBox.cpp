#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <utility>

#include "platform/ReplaceableHandler.h"

namespace Orv::Platform {

int DefaultMessageBoxButton(unsigned style) {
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

namespace {

int StandardErrorBox(const std::string& text, const std::string& caption, unsigned style) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxButton(style);
}

using Box = ReplaceableHandler<int(const std::string&, const std::string&, unsigned)>;

Box& Handler() {
    static Box handler(StandardErrorBox);
    return handler;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) {
    return Handler()(text, caption, style);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return Handler().Replace(std::move(handler)); }

}  // namespace Orv::Platform
