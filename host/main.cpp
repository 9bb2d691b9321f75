// zarvik-host: loads the panel library and runs the panel over a carrier reached through VISA.
#include <QApplication>
#include <iostream>

#include "host/host.h"
#include "instrument/zarvik.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);  // before anything of the panel
    // the panel's own look, and its windows come and go without ending the application
    QApplication::setStyle("Fusion");
    app.setQuitOnLastWindowClosed(false);
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, options, error)) {
        std::cerr << "zarvik-host: " << error << "\n" << HostUsage();
        return 2;
    }
    if (options.help) {
        std::cout << HostUsage();
        return 0;
    }
    HostEntryCalls calls{zarvik_init, zarvik_display, zarvik_close, zarvik_hide};
    return RunHost(options, calls, std::cout, std::cerr);
}
