#include "platform/netssl/https.h"

#include "platform/netssl/tests/http_test_servers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// The tests name the network layer's calls unqualified. The directive stays in this file's
// namespace, so that it reaches no file a unity build puts after this one.
namespace https_test {
using namespace netssl;
using nettest::HttpOriginServer;
using nettest::HttpRequest;
using nettest::SpawnedProxy;

namespace {

// The owner of a component: keeps every event it gets.
class Recorder : public HTTPS {
public:
    Recorder() : h(HTTPS_Create(this, &HTTPS::Dispatch)) { HTTPS_Set(h, kHttpsTimeout, 0, 5, 0); }
    ~Recorder() override { HTTPS_Destroy(h); }
    int FireHeader(const std::string& field, const std::string& value) override {
        headers.push_back(field + "=" + value);
        return 0;
    }
    int FireTransfer(long bytes, const std::string& text) override {
        EXPECT_EQ(bytes, static_cast<long>(text.size()));
        body += text;
        return 0;
    }

    HttpsComponent* h;
    std::vector<std::string> headers;
    std::string body;
};

std::string Url(int port, const std::string& path = "/page?q=1") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Sets or clears the proxy variables of the environment for one test.
struct ProxyEnvironment {
    explicit ProxyEnvironment(const char* httpProxy, const char* noProxy = nullptr) {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
            unsetenv(name);
        }
        if (httpProxy) setenv("http_proxy", httpProxy, 1);
        if (noProxy) setenv("no_proxy", noProxy, 1);
    }
    ~ProxyEnvironment() { unsetenv("http_proxy"); unsetenv("no_proxy"); }
};

// The peak of the resident memory that `work` adds, in KiB, with its result, measured in a
// child process (the peak of this one holds whatever earlier tests used): the child resets
// its peak to what it holds (/proc/self/clear_refs) and reads VmHWM against VmRSS after.
struct ChildOutcome {
    int rc = -1;
    std::string error;
    long peakKiB = -1;
};

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

ChildOutcome InChild(const std::function<ChildOutcome()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKiB("VmRSS:");
        ChildOutcome o = work();
        o.peakKiB = StatusKiB("VmHWM:") - before;
        const std::string report = std::to_string(o.rc) + " " + std::to_string(o.peakKiB) + " " + o.error;
        (void)!write(fds[1], report.data(), report.size());
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildOutcome o;
    std::istringstream in(report);
    in >> o.rc >> o.peakKiB;
    std::getline(in >> std::ws, o.error);
    return o;
}

}  // namespace

// Every way a body may be framed arrives whole through the transfer event, and the
// headers of the answer arrive in order, a folded one joined.
TEST(Https, BodyFramingsAndHeaders) {
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 08 Dec 2026 01:02:03 GMT\r\nX-Folded: a\r\n b\r\n"
                   "Content-Length: 11\r\n\r\nhello world"},
        {"chunked", "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 08 Dec 2026 01:02:03 GMT\r\nX-Folded: a\r\n\tb\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n"},
        {"until close", "HTTP/1.0 200 OK\r\nLast-Modified: Tue, 08 Dec 2026 01:02:03 GMT\r\nX-Folded: a\r\n b\r\n\r\n"
                        "hello world"},
        {"after 100 Continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nLast-Modified: Tue, 08 Dec 2026 "
                               "01:02:03 GMT\r\nX-Folded: a\r\n b\r\nContent-Length: 11\r\n\r\nhello world"},
    };
    for (const auto& c : cases) {
        HttpOriginServer origin([&](const HttpRequest&) { return c.answer; });
        Recorder r;
        ASSERT_EQ(HTTPS_Do(r.h, kHttpsGet, Url(origin.port())), 0) << c.name << ": " << HTTPS_GetLastError(r.h);
        EXPECT_EQ(r.body, "hello world") << c.name;
        ASSERT_GE(r.headers.size(), 2u) << c.name;
        EXPECT_EQ(r.headers[0], "Last-Modified=Tue, 08 Dec 2026 01:02:03 GMT") << c.name;
        EXPECT_EQ(r.headers[1], "X-Folded=a b") << c.name;
        const auto requests = origin.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].line, "GET /page?q=1 HTTP/1.1");
        EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(origin.port()));
    }
}

// A body that trickles in a byte at a time is still read to its exact length, chunk by
// chunk, and nothing after it is taken for the body.
TEST(Https, BodyArrivingByteByByte) {
    for (const std::string& answer : {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA"),
                                     std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                 "2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\nEXTRA")}) {
        nettest::ScriptedServer server([&](nettest::ScriptConn& c) {
            HttpRequest request;
            if (!nettest::ReadHttpRequest(c, request)) return;
            for (char ch : answer) {
                c.Send(std::string(1, ch));
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            c.WaitClose();
        });
        Recorder r;
        ASSERT_EQ(HTTPS_Do(r.h, kHttpsGet, Url(server.port())), 0) << HTTPS_GetLastError(r.h);
        EXPECT_EQ(r.body, "hello");
    }
}

// Every answer must come whole within the time-out and the time its size allows, however
// it is spaced: a server that drips its headers a line at a time, or its body a byte at a
// time, each well within the time-out, is cut off once the time-out has passed, not after
// the sum of its gaps; a long body that keeps a fair rate still comes whole.
TEST(Https, EachAnswerComesWholeWithinTheTimeoutAndTheTimeItsSizeAllows) {
    using namespace std::chrono;
    const auto repeat = [](std::string head, int n, const std::string& piece, std::string tail = "") {
        std::vector<std::string> pieces{std::move(head)};
        for (int i = 0; i < n; ++i) pieces.push_back(piece);
        if (!tail.empty()) pieces.push_back(std::move(tail));
        return pieces;
    };
    const struct {
        const char* name;
        std::vector<std::string> pieces;  // sent one after the other, `gap` apart
        milliseconds gap;
        bool whole;
    } cases[] = {
        {"headers a line at a time",
         repeat("HTTP/1.1 200 OK\r\n", 20, "X-Drip: more\r\n", "Content-Length: 2\r\n\r\nok"), milliseconds(300),
         false},
        {"body a byte at a time", repeat("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n", 30, "x"),
         milliseconds(300), false},
        {"a long body at a fair rate",
         repeat("HTTP/1.1 200 OK\r\nContent-Length: 204800\r\n\r\n", 20, std::string(10240, 'x')),
         milliseconds(100), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::ScriptedServer server([&](nettest::ScriptConn& conn) {
            HttpRequest request;
            if (!nettest::ReadHttpRequest(conn, request)) return;
            for (const std::string& piece : c.pieces) {
                if (!conn.Send(piece)) return;
                std::this_thread::sleep_for(c.gap);
            }
            conn.WaitClose();
        });
        Recorder r;
        HTTPS_Set(r.h, kHttpsTimeout, 0, 1, 0);
        const auto start = steady_clock::now();
        const int rc = HTTPS_Do(r.h, kHttpsGet, Url(server.port()));
        const auto took = steady_clock::now() - start;
        if (c.whole) {
            EXPECT_EQ(rc, 0) << HTTPS_GetLastError(r.h);
            EXPECT_EQ(r.body.size(), 204800u);
            continue;
        }
        EXPECT_EQ(rc, kNetTimeout);
        EXPECT_EQ(HTTPS_GetLastError(r.h),
                  "Timeout. The server's reply did not come whole within 1 s and the time its size allows.");
        EXPECT_GE(took, milliseconds(900));
        EXPECT_LT(took, milliseconds(1800));
        EXPECT_EQ(r.body, "");
    }
}

// A hostile server's header is refused once it passes the bounds common clients keep (a
// line of 32 KiB, a header of 64 KiB), with its own error, and the process holds no more
// than a few MiB whatever the server sends: a long line, many lines, one header folded
// over many lines. A large header that stays within the bounds still comes.
TEST(Https, AHostileHeaderIsRefusedWithinBoundedMemory) {
    const std::string mib(size_t{1} << 20, 'a');
    const std::string k30(30 << 10, 'b');
    const struct {
        const char* name;
        std::string first;  // after the status line
        std::string repeated;
        int times;
        int rc;
        const char* error;
    } cases[] = {
        {"lines of a MiB", "", "X-Junk: " + mib + "\r\n", 200, kNetProtocol,
         "Protocol error: a header line of the answer is longer than 32 KiB."},
        {"many lines", "", "X-Junk: " + k30 + "\r\n", 900, kNetProtocol,
         "Protocol error: the header of the answer is longer than 64 KiB."},
        {"folded over lines of a MiB", "X-Fold: a\r\n", " " + mib + "\r\n", 200, kNetProtocol,
         "Protocol error: a header line of the answer is longer than 32 KiB."},
        {"folded over many lines", "X-Fold: a\r\n", "\t" + k30 + "\r\n", 900, kNetProtocol,
         "Protocol error: the header of the answer is longer than 64 KiB."},
        {"large within the bounds", "Content-Security-Policy: " + k30 + "\r\n", "X-Cookie: " + k30.substr(0, 20000) + "\r\n",
         1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server starts in the child: a fork while a thread of it runs may copy a lock
        // that thread holds (the sanitizers' allocator's), and the child waits on it for ever.
        const ChildOutcome o = InChild([&] {
            nettest::ScriptedServer server([&](nettest::ScriptConn& conn) {
                HttpRequest request;
                if (!nettest::ReadHttpRequest(conn, request)) return;
                if (!conn.Send("HTTP/1.1 200 OK\r\n" + c.first)) return;
                for (int i = 0; i < c.times; ++i)
                    if (!conn.Send(c.repeated)) return;
                conn.Send("Content-Length: 2\r\n\r\nok");
                conn.WaitClose();
            });
            Recorder r;
            ChildOutcome out;
            out.rc = HTTPS_Do(r.h, kHttpsGet, Url(server.port()));
            out.error = out.rc == 0 ? r.body : HTTPS_GetLastError(r.h);
            return out;
        });
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(o.error, c.rc == 0 ? "ok" : c.error);
        EXPECT_GE(o.peakKiB, 0);
        EXPECT_LT(o.peakKiB, 8 << 10) << "KiB";
    }
}

// A refusal gives 120 with "<status> <reason>", the text the callers look into; a redirect
// is followed; a silent server ends with the time-out.
TEST(Https, StatusRedirectAndTimeout) {
    HttpOriginServer origin([](const HttpRequest& request) -> std::string {
        if (request.line.find(" /old ") != std::string::npos) return "HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n";
        if (request.line.find(" /new ") != std::string::npos) return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        return "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\ngone!";
    });
    Recorder r;
    EXPECT_EQ(HTTPS_Do(r.h, kHttpsGet, Url(origin.port(), "/missing")), kNetServerReply);
    EXPECT_EQ(HTTPS_GetLastError(r.h), "404 Not Found");
    EXPECT_EQ(r.headers, (std::vector<std::string>{"Content-Type=text/html", "Content-Length=5"}));
    EXPECT_EQ(r.body, "");

    EXPECT_EQ(HTTPS_Do(r.h, kHttpsGet, Url(origin.port(), "/old")), 0) << HTTPS_GetLastError(r.h);
    EXPECT_EQ(r.body, "ok");
    EXPECT_EQ(HTTPS_Do(r.h, kHttpsGet, "ftp://127.0.0.1/x"), kNetBadArgument);

    nettest::ScriptedServer silent([](nettest::ScriptConn& c) { c.WaitClose(); });
    HTTPS_Set(r.h, kHttpsTimeout, 0, 1, 0);
    EXPECT_EQ(HTTPS_Do(r.h, kHttpsGet, Url(silent.port())), kNetTimeout);
    EXPECT_EQ(HTTPS_GetLastError(r.h).rfind("Timeout.", 0), 0u);
}

// Through a real proxy that wants Basic authentication: without or with wrong credentials
// the proxy's 407 comes back; with them the page does. The system's settings ("*") are
// the environment's proxy variables, honouring no_proxy.
TEST(Https, ThroughAnAuthenticatingProxy) {
    SpawnedProxy proxy("alice", "s3cret");
    HttpOriginServer origin([](const HttpRequest&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage"); });
    const std::string viaEnv = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string viaEnvWithUser = "http://alice:s3cret@127.0.0.1:" + std::to_string(proxy.port());
    const struct {
        const char* name;
        const char* server;
        const char* user;
        const char* password;
        const char* httpProxy;
        const char* noProxy;
        const char* refusal;  // start of the error text; null: the page comes
        size_t originRequests;
    } cases[] = {
        {"no credentials", "127.0.0.1", "", "", nullptr, nullptr, "407 ", 0},
        // tinyproxy answers wrong credentials with 401 rather than 407
        {"wrong password", "127.0.0.1", "alice", "nope", nullptr, nullptr, "401 ", 0},
        {"credentials", "127.0.0.1", "alice", "s3cret", nullptr, nullptr, nullptr, 1},
        {"system settings without credentials", "*", "", "", viaEnv.c_str(), nullptr, "407 ", 1},
        {"system settings with credentials", "*", "", "", viaEnvWithUser.c_str(), nullptr, nullptr, 2},
        {"system settings, host in no_proxy", "*", "", "", viaEnv.c_str(), "localhost,127.0.0.1", nullptr, 3},
        {"system settings without a proxy", "*", "", "", nullptr, nullptr, nullptr, 4},
    };
    for (const auto& c : cases) {
        ProxyEnvironment env(c.httpProxy, c.noProxy);
        Recorder r;
        HTTPS_Set(r.h, kHttpsProxyServer, 0, c.server, 0);
        HTTPS_Set(r.h, kHttpsProxyPort, 0, proxy.port(), 0);
        HTTPS_Set(r.h, kHttpsProxyUser, 0, c.user, 0);
        HTTPS_Set(r.h, kHttpsProxyPassword, 0, c.password, 0);
        const int rc = HTTPS_Do(r.h, kHttpsGet, Url(origin.port()));
        if (!c.refusal) {
            EXPECT_EQ(rc, 0) << c.name << ": " << HTTPS_GetLastError(r.h);
            EXPECT_EQ(r.body, "page") << c.name;
        } else {
            EXPECT_EQ(rc, kNetServerReply) << c.name;
            EXPECT_EQ(HTTPS_GetLastError(r.h).rfind(c.refusal, 0), 0u) << c.name << ": " << HTTPS_GetLastError(r.h);
        }
        EXPECT_EQ(origin.Requests().size(), c.originRequests) << c.name;
    }
    // The proxy passes the credentials on to nobody.
    for (const auto& request : origin.Requests()) EXPECT_EQ(request.Header("Proxy-Authorization"), "");
}

// "https://" directly and through the proxy's CONNECT tunnel; the test certificate is
// refused when checked and taken when the caller accepts any.
TEST(Https, OverTlsDirectAndTunnelled) {
    nettest::TempDir dir;
    const auto cert = nettest::MakeTestCertificate(dir.path());
    nettest::SpawnedHttpsServer server(cert);
    SpawnedProxy proxy("alice", "s3cret");
    ProxyEnvironment env(nullptr);
    const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
    const struct {
        const char* name;
        const char* path;
        bool acceptAny;
        const char* proxyUser;  // null: direct
        int rc;
        const char* text;  // body, or the start of the error text
    } cases[] = {
        {"certificate checked", "/page", false, nullptr, kNetSslError, "Server certificate verification failed."},
        {"certificate accepted", "/page?q=1", true, nullptr, 0, "secure /page?q=1"},
        {"body ended by the close", "/close", true, nullptr, 0, "secure /close"},
        {"tunnel", "/tunnel", true, "alice", 0, "secure /tunnel"},
        {"tunnel without credentials", "/tunnel", true, "", kNetServerReply, "407 "},
    };
    for (const auto& c : cases) {
        Recorder r;
        HTTPS_Do(r.h, kHttpsConfigure, c.acceptAny ? "SSLSecurityFlags=0xFFFFFFFF" : "SSLSecurityFlags=0");
        if (c.proxyUser) {
            HTTPS_Set(r.h, kHttpsProxyServer, 0, "127.0.0.1", 0);
            HTTPS_Set(r.h, kHttpsProxyPort, 0, proxy.port(), 0);
            HTTPS_Set(r.h, kHttpsProxyUser, 0, c.proxyUser, 0);
            HTTPS_Set(r.h, kHttpsProxyPassword, 0, "s3cret", 0);
        }
        EXPECT_EQ(HTTPS_Do(r.h, kHttpsGet, base + c.path), c.rc) << c.name << ": " << HTTPS_GetLastError(r.h);
        if (c.rc == 0) {
            EXPECT_EQ(r.body, c.text) << c.name;
            EXPECT_NE(std::find(r.headers.begin(), r.headers.end(), "Last-Modified=Tue, 08 Dec 2026 01:02:03 GMT"),
                      r.headers.end())
                << c.name;
        } else {
            EXPECT_EQ(HTTPS_GetLastError(r.h).rfind(c.text, 0), 0u) << c.name << ": " << HTTPS_GetLastError(r.h);
        }
    }
}

}  // namespace https_test
