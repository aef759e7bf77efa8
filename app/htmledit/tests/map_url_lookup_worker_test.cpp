// The lookup's request against a local HTTP server and a real proxy (tinyproxy): what
// comes back for each kind of answer, how fast failures end, and cancelling.
#include "app/htmledit/map_url_lookup_worker.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app/htmledit/tests/map_lookup_fixture.h"
#include "app/ui/testing/type_text.h"
#include "platform/netssl/tests/http_test_servers.h"

namespace htmledit {
namespace {

using maptest::HttpOk;
using maptest::Places;
using maptest::ProxyEnvironment;
using maptest::SearchReply;
using nettest::HttpOriginServer;
using nettest::HttpRequest;

const std::string kQuery = "/json_keywordsrch.cgi?SRCHKIND=SRCH_ADR&COUNT=10&PARAM=a";

std::string UrlAt(int port) { return maptest::ServiceAt(port) + kQuery; }

struct Outcome {
    bool finished = false;
    int finishedCount = 0;
    MapRequestResult result;
    qint64 ms = 0;
};

// Runs one request on a lookup and waits (at most `waitMs`) for its result.
Outcome RunLookup(const std::string& url, const MapProxySettings& proxy = {}, int timeout = 10, bool retry = false,
            int waitMs = 20000) {
    MapUrlLookup lookup;
    Outcome out;
    QObject::connect(&lookup, &MapUrlLookup::Finished, [&](const MapRequestResult& r) {
        out.finished = true;
        ++out.finishedCount;
        out.result = r;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(lookup.Start(url, proxy, timeout, retry));
    EXPECT_TRUE(lookup.IsRunning());
    EXPECT_FALSE(lookup.Start(url, proxy, timeout, retry)) << "a second request while one runs";
    ui::test::WaitUntil([&] { return out.finished; }, waitMs);
    out.ms = clock.elapsed();
    ui::test::WaitUntil([] { return false; }, 50);  // nothing more comes
    EXPECT_FALSE(lookup.IsRunning());
    EXPECT_LE(out.finishedCount, 1);
    return out;
}

// Each kind of answer: a search reply (whole or in three chunks) is kept; another body or
// a refusal is not.
TEST(MapUrlLookup, KindsOfAnswer) {
    ProxyEnvironment env;
    const std::string reply = SearchReply(Places(3));
    const struct {
        const char* name;
        std::string answer;
        MapRequestStatus status;
        std::string error;
    } cases[] = {
        {"reply", HttpOk(reply), MapRequestStatus::kReply, ""},
        {"reply in three chunks", maptest::HttpOkChunked(reply), MapRequestStatus::kReply, ""},
        {"no search reply", HttpOk("<html>maintenance</html>"), MapRequestStatus::kNoReply, ""},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", MapRequestStatus::kFailed,
         "404 Not Found"},
    };
    for (const auto& c : cases) {
        HttpOriginServer origin([&](const HttpRequest&) { return c.answer; });
        const Outcome out = RunLookup(UrlAt(origin.port()));
        ASSERT_TRUE(out.finished) << c.name;
        EXPECT_EQ(out.result.status, c.status) << c.name;
        EXPECT_EQ(out.result.reply, c.status == MapRequestStatus::kReply ? reply : "") << c.name;
        EXPECT_EQ(out.result.error, c.error) << c.name;
        const auto requests = origin.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].line, "GET " + kQuery + " HTTP/1.1") << c.name;
    }
}

// A body handed over in pieces is judged whole: keys cut between pieces still make a
// reply, and a later piece does not replace what came before.
TEST(MapHttpClient, PiecesOfABodyMakeOneReply) {
    const std::string reply = SearchReply(Places(2));
    CMapHttpClient client;
    client.FireTransfer(5, reply.substr(0, 5));
    client.FireTransfer(15, reply.substr(5, 15));
    EXPECT_EQ(client.GetReply(), "");
    client.FireTransfer(static_cast<long>(reply.size() - 20), reply.substr(20));
    EXPECT_EQ(client.GetReply(), reply);
    client.ClearReply();
    EXPECT_EQ(client.GetReply(), "");
}

// A refused connection is told at once, and a silent server ends with the time-out, not
// minutes later.
TEST(MapUrlLookup, FailuresEndWithinSeconds) {
    ProxyEnvironment env;
    const Outcome refused = RunLookup(UrlAt(nettest::ClosedPort()));
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.result.status, MapRequestStatus::kFailed);
    EXPECT_FALSE(refused.result.error.empty());
    EXPECT_LT(refused.ms, 5000);

    // The server takes the request and never answers; the whole request may take 1 s.
    nettest::ScriptedServer silent([](nettest::ScriptConn& c) { c.WaitClose(); });
    const Outcome timedOut = RunLookup(UrlAt(silent.port()), {}, 1);
    ASSERT_TRUE(timedOut.finished);
    EXPECT_EQ(timedOut.result.status, MapRequestStatus::kFailed);
    EXPECT_EQ(timedOut.result.error.rfind("Timeout.", 0), 0u) << timedOut.result.error;
    EXPECT_LT(timedOut.ms, 4000);

    // The same server trickling its answer a byte at a time makes progress on every wait,
    // yet the whole request still ends on time.
    nettest::ScriptedServer trickle([](nettest::ScriptConn& c) {
        HttpRequest request;
        if (!nettest::ReadHttpRequest(c, request)) return;
        c.Trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(200, 'x'),
                  std::chrono::milliseconds(100));
    });
    const Outcome slow = RunLookup(UrlAt(trickle.port()), {}, 2);
    ASSERT_TRUE(slow.finished);
    EXPECT_EQ(slow.result.status, MapRequestStatus::kFailed);
    // The whole request's limit, or the answer's own bound in the HTTP component: whichever
    // comes first.
    EXPECT_EQ(slow.result.error.rfind("Timeout.", 0), 0u) << slow.result.error;
    EXPECT_LT(slow.ms, 5000);
}

// Cancelling stops a waiting request at once; its result never comes, and the lookup
// takes the next request.
TEST(MapUrlLookup, CancelStopsTheRequest) {
    ProxyEnvironment env;
    nettest::ScriptedServer silent([](nettest::ScriptConn& c) { c.WaitClose(); });
    HttpOriginServer origin([](const HttpRequest&) { return HttpOk(SearchReply(Places(1))); });
    MapUrlLookup lookup;
    std::vector<MapRequestStatus> results;
    QObject::connect(&lookup, &MapUrlLookup::Finished,
                     [&](const MapRequestResult& r) { results.push_back(r.status); });
    ASSERT_TRUE(lookup.Start(UrlAt(silent.port()), {}, 30, false));
    ui::test::WaitUntil([&] { return silent.connections() > 0; }, 5000);
    QElapsedTimer clock;
    clock.start();
    lookup.Cancel();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(lookup.IsRunning());
    ui::test::WaitUntil([] { return false; }, 200);
    EXPECT_TRUE(results.empty());

    ASSERT_TRUE(lookup.Start(UrlAt(origin.port()), {}, 10, false));
    ASSERT_TRUE(ui::test::WaitUntil([&] { return !results.empty(); }, 10000));
    EXPECT_EQ(results, std::vector<MapRequestStatus>{MapRequestStatus::kReply});

    // A lookup destroyed while its request waits stops it too.
    auto doomed = std::make_unique<MapUrlLookup>();
    ASSERT_TRUE(doomed->Start(UrlAt(silent.port()), {}, 30, false));
    clock.restart();
    doomed.reset();
    EXPECT_LT(clock.elapsed(), 1000);
}

// Through a real proxy asking for Basic authentication: the stored proxy with or without
// credentials, a retry after the proxy dialog, and the system's proxy settings.
TEST(MapUrlLookup, ThroughAnAuthenticatingProxy) {
    nettest::SpawnedProxy proxy("alice", "s3cret");
    HttpOriginServer origin([](const HttpRequest&) { return HttpOk(SearchReply(Places(2))); });
    const std::string port = std::to_string(proxy.port());
    const std::string viaEnv = "http://alice:s3cret@127.0.0.1:" + port;
    const struct {
        const char* name;
        MapProxySettings settings;
        bool retry;
        const char* httpProxy;
        MapRequestStatus status;
        std::string error;
        size_t originRequests;  // in all, after this case
    } cases[] = {
        {"stored proxy with credentials", {"127.0.0.1", port, "alice", "s3cret", 1}, false, nullptr,
         MapRequestStatus::kReply, "", 1},
        {"stored proxy without credentials", {"127.0.0.1", port, "", "", 0}, false, nullptr,
         MapRequestStatus::kProxyAuthRequired, "", 1},
        {"retry with wrong credentials", {"127.0.0.1", port, "alice", "nope", 0}, true, nullptr,
         MapRequestStatus::kFailed, "1", 1},
        {"retry with credentials", {"127.0.0.1", port, "alice", "s3cret", 0}, true, nullptr,
         MapRequestStatus::kReply, "", 2},
        {"server without port: the system's proxy", {"127.0.0.1", "", "", "", 0}, false, viaEnv.c_str(),
         MapRequestStatus::kReply, "", 3},
        {"no record, no system proxy: direct", {}, false, nullptr, MapRequestStatus::kReply, "", 4},
    };
    for (const auto& c : cases) {
        ProxyEnvironment env(c.httpProxy);
        const Outcome out = RunLookup(UrlAt(origin.port()), c.settings, 10, c.retry);
        ASSERT_TRUE(out.finished) << c.name;
        EXPECT_EQ(out.result.status, c.status) << c.name << ": " << out.result.error;
        EXPECT_EQ(out.result.error, c.error) << c.name;
        EXPECT_EQ(origin.Requests().size(), c.originRequests) << c.name;
    }
}

}  // namespace
}  // namespace htmledit
