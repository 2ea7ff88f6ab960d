// Start-up to the window: the time from starting the skywren program to the X server mapping
// its main window, on the display of DISPLAY (run under xvfb-run with a session bus of its
// own, see bench/README). Each round starts the program in a fresh folder and settings
// store, waits for the window (a top-level window of class "skywren" titled "Skywren"), and
// ends it. Prints each round and the median, and compares the median with the goal.
//
//   startup_bench [--program PATH] [--rounds 9] [--goal 0.3]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return value;
}

// The main window: class "skywren" and the title "Skywren" (the summary window has another).
bool IsMainWindow(xcb_connection_t* x, xcb_window_t window)
{
    const std::string wmClass = Property(x, window, XCB_ATOM_WM_CLASS);
    const std::string title = Property(x, window, XCB_ATOM_WM_NAME);
    return wmClass.find("skywren") != std::string::npos && title == "Skywren";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString program = QStringLiteral(SKYWREN_PROGRAM);
    int rounds = 9;
    double goal = 0.3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0)
            program = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--goal") == 0)
            goal = std::atof(argv[i + 1]);
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup_bench: no X display (run it under xvfb-run)\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<double> seconds;
    for (int round = 1; round <= rounds; ++round) {
        QTemporaryDir folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess skywren;
        skywren.setProcessEnvironment(environment);
        skywren.setWorkingDirectory(folder.path());
        skywren.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        skywren.start(program, {});
        double took = -1;
        while (took < 0 && clock.elapsed() < 20000) {
            xcb_generic_event_t* event = xcb_wait_for_event(x);
            if (!event)
                break;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (IsMainWindow(x, mapped->window))
                    took = clock.nsecsElapsed() / 1e9;
            }
            std::free(event);
        }
        skywren.terminate();
        if (!skywren.waitForFinished(5000)) {
            skywren.kill();
            skywren.waitForFinished();
        }
        if (took < 0) {
            std::fprintf(stderr, "startup_bench: round %d: the window never came\n", round);
            return 1;
        }
        std::printf("round %d: %.3f s\n", round, took);
        seconds.push_back(took);
    }
    xcb_disconnect(x);
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("start-up to the window, median of %d: %.3f s (goal %.2f s): %s\n", rounds, median, goal,
                median <= goal ? "met" : "MISSED");
    return median <= goal ? 0 : 1;
}
