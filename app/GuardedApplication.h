#pragma once

#include "app/Main.h"

#include <exception>

namespace qlm {

// The program's application object: an exception escaping an event handler
// (a slot, a timer action, a socket event) is handed to Main, logged when it
// is of a known kind, and the program goes on with the next event.
template <class Base> class GuardedApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            if (Main *m = Main::instance())
                return m->UnhandledException(std::current_exception());
            return true;
        }
    }
};

} // namespace qlm
