// One message fetched whole by the POP3 component, as the TLS fetch benchmark times it:
// log-in (TLS from the first byte, or plain text), "RETR n" and every line up to ".", log-out.
// Prints the number of bytes received.
//
//   tls_fetch_client PORT tls|plain USER PASSWORD [MESSAGE]

#include "pop3/pop3_client.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: tls_fetch_client PORT tls|plain USER PASSWORD [MESSAGE]\n");
        return 2;
    }
    skywren::TNMPOP3 pop;
    pop.Host = "127.0.0.1";
    pop.Port = std::atoi(argv[1]);
    pop.Security = std::string(argv[2]) == "tls" ? skywren::TSecurityMode::Tls : skywren::TSecurityMode::None;
    pop.UserID = argv[3];
    pop.Password = argv[4];
    pop.TimeOut = 60000;
    const std::string number = argc > 5 ? argv[5] : "1";
    try {
        pop.Connect();
        const std::string reply = pop.Transaction("RETR " + number);
        if (reply.rfind("+OK", 0) != 0) {
            std::fprintf(stderr, "RETR refused: %s", reply.c_str());
            return 1;
        }
        size_t bytes = 0;
        for (;;) {
            const std::string line = pop.ReadLn();
            if (line.empty()) {
                std::fprintf(stderr, "the connection ended inside the message\n");
                return 1;
            }
            if (line == ".\r\n")
                break;
            bytes += line.size();
        }
        pop.Disconnect();
        std::printf("%zu\n", bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
