/*
 * Tests the channel through which a second start hands its file paths to the running instance.
 * InstanceMessage is checked as a parser, fed a message whole or one byte at a time, and its
 * encode as leaving out whatever the parser would reject. The other tests run an InstanceServer on
 * a name from nameFor for a temporary folder. They reach it either through
 * InstanceClient::handOver on another thread or through raw sockets that misbehave. The wire form
 * built below is the tag TLV1, a big-endian 32-bit path count, then each path as a big-endian
 * 32-bit byte length followed by its UTF-8 bytes.
 */
#include "Unprivileged.h"

#include "platform/InstanceClient.h"
#include "platform/InstanceMessage.h"
#include "platform/InstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <future>

namespace {
// Four bytes, most significant first: number(2) gives 00 00 00 02.
QByteArray number(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts bytes, not characters, so each ß or ñ adds two to it.
QByteArray pathBytes(const QByteArray& utf8)
{
    return number(quint32(utf8.size())) + utf8;
}

using State = InstanceMessage::State;

State feedWhole(InstanceMessage& message, const QByteArray& bytes)
{
    return message.feed(bytes);
}

// Returns only the state after the last byte, which must match what a single whole feed reports.
State feedBytewise(InstanceMessage& message, const QByteArray& bytes)
{
    State state = State::Incomplete;
    for (char byte : bytes)
        state = message.feed(QByteArrayView(&byte, 1));
    return state;
}

// A hand-over from another thread, as a second start makes it from its own
// process, while this thread's event loop serves the server.
std::future<bool> handOverAsync(const QString& name, const QStringList& paths, int deadlineMs = 5000)
{
    // Captures by value because the lambda runs on another thread after this function has
    // returned.
    return std::async(std::launch::async, [=] { return InstanceClient::handOver(name, paths, deadlineMs); });
}

bool ready(const std::future<bool>& result)
{
    // A zero timeout polls without blocking, so a QTRY loop keeps the event loop serving the
    // server.
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

QLocalSocket* connectRaw(const QString& name, QObject* parent)
{
    auto* socket = new QLocalSocket(parent);
    // Uses the abstract namespace like the server, so the name is not a file; the parent owns the
    // socket.
    socket->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket->connectToServer(name);
    // The result is not checked here; callers check the socket's state afterwards.
    socket->waitForConnected(5000);
    return socket;
}

// Members are built in declaration order: folder exists before name is taken from its path, and
// the spy is attached before any test listens.
struct Channel {
    QTemporaryDir folder;
    InstanceServer server;
    QString name = InstanceServer::nameFor(folder.path());
    QSignalSpy received{&server, &InstanceServer::received};
};
}

class InstanceChannelTest : public QObject {
    Q_OBJECT
private slots:
    void messages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("paths");
        const QByteArray head = "TLV1";
        const auto complete = int(State::Complete);
        const auto invalid = int(State::Invalid);
        const auto incomplete = int(State::Incomplete);
        QTest::newRow("no paths: only come to the front") << head + number(0) << complete << QStringList();
        QTest::newRow("two paths, one not ASCII")
            << head + number(2) + pathBytes("/music/a.mp3") + pathBytes("/música/ß ñ.wav") << complete
            << QStringList{"/music/a.mp3", "/música/ß ñ.wav"};
        // 4096 bytes including the leading slash is the longest path accepted; one byte more is
        // invalid below.
        QTest::newRow("longest path") << head + number(1) + pathBytes("/" + QByteArray(4095, 'p')) << complete
                                      << QStringList{"/" + QString(4095, 'p')};
        // Two paths announced but only one sent is Incomplete, not Invalid, because more bytes may
        // still come.
        QTest::newRow("cut short") << head + number(2) + pathBytes("/music/a.mp3") << incomplete << QStringList();
        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\n\r\n") << invalid << QStringList();
        // 10000 is the most paths accepted, so 10001 is refused from the count alone, before any
        // path arrives.
        QTest::newRow("too many paths") << head + number(10001) << invalid << QStringList();
        QTest::newRow("huge count") << head + number(0xffffffff) << invalid << QStringList();
        QTest::newRow("empty path") << head + number(1) + number(0) << invalid << QStringList();
        QTest::newRow("path too long") << head + number(1) + pathBytes("/" + QByteArray(4096, 'p')) << invalid
                                       << QStringList();
        QTest::newRow("relative path") << head + number(1) + pathBytes("music/a.mp3") << invalid << QStringList();
        QTest::newRow("not UTF-8") << head + number(1) + pathBytes("/music/\xff\xfe.mp3") << invalid << QStringList();
        QTest::newRow("NUL in path") << head + number(1) + pathBytes(QByteArray("/a\0b.mp3", 8)) << invalid
                                     << QStringList();
        // Any byte after a complete message makes it invalid.
        QTest::newRow("bytes after the end") << head + number(0) + "x" << invalid << QStringList();
    }

    // Whole or byte by byte, as a socket may deliver it, the verdict is the
    // same.
    void messages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(QStringList, paths);
        // Each feeder gets a fresh message, so state cannot carry over between the two runs.
        for (auto feed : {feedWhole, feedBytewise}) {
            InstanceMessage message;
            QCOMPARE(int(feed(message, bytes)), state);
            if (state == int(State::Complete))
                QCOMPARE(message.paths(), paths);
        }
    }

    // encode drops the 4097-byte path at index 3 and everything after the 10000th path, so the
    // parser sees a complete message running from /music/0.mp3 to /music/9999.mp3.
    void encodingLeavesOutWhatNoReaderTakes()
    {
        QStringList paths;
        for (int i = 0; i < 10001; ++i)
            paths.append(QString("/music/%1.mp3").arg(i));
        paths.insert(3, "/" + QString(4096, 'p'));
        InstanceMessage message;
        QCOMPARE(message.feed(InstanceMessage::encode(paths)), State::Complete);
        QCOMPARE(message.paths().size(), 10000);
        QCOMPARE(message.paths().first(), QString("/music/0.mp3"));
        QCOMPARE(message.paths().last(), QString("/music/9999.mp3"));
    }

    void namesArePerFolderAndUser()
    {
        QTemporaryDir one;
        QTemporaryDir two;
        const QString name = InstanceServer::nameFor(one.path());
        // A path through /sub/.. gives the same name as the folder itself.
        QCOMPARE(InstanceServer::nameFor(one.path() + "/sub/.."), name);
        QVERIFY(name != InstanceServer::nameFor(two.path()));
        // The effective user id appears between hyphens, so each user gets different names.
        QVERIFY(name.contains(QString("-%1-").arg(::geteuid())));
    }

    // A peer that sends half a message and waits holds up neither the
    // window nor a real second start; at the deadline it is hung up on.
    void slowPeerBlocksNobody()
    {
        Channel channel;
        channel.server.setDeadline(300);
        QVERIFY(channel.server.listen(channel.name));
        QObject owner;
        QLocalSocket* slow = connectRaw(channel.name, &owner);
        // Announces one path of 20 bytes but sends only four, leaving the message Incomplete.
        slow->write(QByteArray("TLV1") + number(1) + number(20) + "/mus");
        slow->flush();

        auto result = handOverAsync(channel.name, {"/music/a.mp3"});
        QTRY_VERIFY_WITH_TIMEOUT(ready(result), 10000);
        // The hand-over succeeds while the slow peer is still waiting.
        QVERIFY(result.get());
        QCOMPARE(channel.received.size(), 1);
        QCOMPARE(channel.received[0][0].toStringList(), QStringList{"/music/a.mp3"});

        // Past the 300 ms deadline the slow peer is disconnected, and nothing more is received
        // from it.
        QTRY_COMPARE(slow->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(channel.received.size(), 1);
    }

    void badPeersAreDroppedWithoutHarm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\n\r\n");
        QTest::newRow("flood of paths") << QByteArray("TLV1") + number(4000000000u);
        // Announces a path of 100000000 bytes and sends 64 KiB of it.
        QTest::newRow("endless path") << QByteArray("TLV1") + number(1) + number(100000000) + QByteArray(65536, 'p');
        QTest::newRow("message and more") << QByteArray("TLV1") + number(0) + QByteArray(65536, 'x');
    }

    void badPeersAreDroppedWithoutHarm()
    {
        QFETCH(QByteArray, bytes);
        Channel channel;
        QVERIFY(channel.server.listen(channel.name));
        QObject owner;
        QLocalSocket* bad = connectRaw(channel.name, &owner);
        bad->write(bytes);
        QTRY_COMPARE(bad->state(), QLocalSocket::UnconnectedState);
        // A complete empty message may be reported before the extra bytes are seen, so one empty
        // signal is allowed.
        if (channel.received.size() == 1)
            QCOMPARE(channel.received[0][0].toStringList(), QStringList());
        QVERIFY(channel.received.size() <= 1);

        auto result = handOverAsync(channel.name, {"/music/b.wav"});
        QTRY_VERIFY_WITH_TIMEOUT(ready(result), 10000);
        QVERIFY(result.get());
        // The server keeps serving after dropping a bad peer.
        QCOMPARE(channel.received.last()[0].toStringList(), QStringList{"/music/b.wav"});
    }

    void idlePeersBeyondTheLimitAreHungUpOn()
    {
        Channel channel;
        QVERIFY(channel.server.listen(channel.name));
        QObject owner;
        QList<QLocalSocket*> idle;
        // Opens kMaxPeers + 1 connections that send nothing; only the last one is over the limit.
        for (int i = 0; i <= InstanceServer::kMaxPeers; ++i)
            idle.append(connectRaw(channel.name, &owner));
        QTRY_COMPARE(idle.last()->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(idle.first()->state(), QLocalSocket::ConnectedState);
    }

    // The socket has no file permissions: the server hangs up on another
    // user's peer, and a second start gives nothing to another user who
    // took the name first.
    void otherUsersGetNothingAndGiveNothing()
    {
        if (::geteuid() != 0)
            QSKIP("only root can act as another user");
        Channel channel;
        QVERIFY(channel.server.listen(channel.name));
        QObject owner;
        QLocalSocket* stranger = nullptr;
        // The connection is made as another user.
        withoutPrivileges([&] { stranger = connectRaw(channel.name, &owner); });
        // The socket has no permissions, so the connection itself succeeds; the refusal comes from
        // the server.
        QCOMPARE(stranger->state(), QLocalSocket::ConnectedState);
        stranger->write(InstanceMessage::encode({"/tmp/evil.mp3"}));
        QTRY_COMPARE(stranger->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(channel.received.size(), 0);

        QTemporaryDir otherFolder;
        const QString squatted = InstanceServer::nameFor(otherFolder.path());
        QLocalServer squatter;
        squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        bool listening = false;
        withoutPrivileges([&] { listening = squatter.listen(squatted); });
        QVERIFY(listening);
        // handOver returns false rather than hand paths to a server that another user runs.
        QVERIFY(!InstanceClient::handOver(squatted, {"/music/private.mp3"}, 2000));
    }
};

QTEST_MAIN(InstanceChannelTest)
#include "tst_instance_channel.moc"
