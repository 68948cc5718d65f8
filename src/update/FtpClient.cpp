/*
 * Downloads one file by anonymous FTP in passive binary mode, driven by socket and timer events
 * through states that run Idle, LoggingIn, LoggedIn, Transferring, Draining and back to Idle. Each
 * reply line from the control socket is paired with the oldest command still awaiting its reply.
 * The login reply sends TYPE, SIZE and PASV together, and the passive reply opens the data
 * connection and sends RETR. Data blocks go into a QSaveFile, checked against the announced size
 * and the size limit, while a rate timer replaces the dialogue deadline. When the data connection
 * closes, QUIT is sent, and the server's 221 commits the file; success and failure both end in
 * stop(), back in Idle, so later events are ignored.
 */
#include "update/FtpClient.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <utility>

namespace {
// A reply that reaches this many bytes without a line end is handled as it stands, so partialLine_
// cannot grow without bound.
constexpr qsizetype kLongestLine = 1000;
const QString kScheme = QStringLiteral("ftp://");

// A reply line without its line end; a line that never ends is cut short.
QString replyText(const QByteArray& piece)
{
    const qsizetype cr = piece.indexOf('\r');
    // Text stops at the first carriage return; without one, at most kLongestLine - 1 bytes are
    // kept, and any newline is dropped, e.g. "230 OK\r\n" gives "230 OK".
    const QByteArray text = cr >= 0 ? piece.left(cr) : piece.left(kLongestLine - 1);
    return QString::fromLatin1(text).remove(QLatin1Char('\n'));
}

// The number at the start of the text; nothing when there is none or it
// does not fit.
std::optional<qint64> leadingNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch match = digits.match(text);
    bool ok = false;
    // toLongLong fails on an empty capture or on a number beyond qint64, so both give nullopt;
    // leading blanks were skipped by the pattern.
    const qint64 number = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString seconds(std::chrono::milliseconds duration)
{
    // E.g. 30000 ms gives "30 s".
    return QString::number(double(duration.count()) / 1000.0) + QStringLiteral(" s");
}

// "230 text" or "230": the last line of a reply. Continuation lines and
// free text inside a multi-line reply do not count.
bool isFinalLine(const QString& line)
{
    // A three-digit code followed by a space or the end, so "230-Welcome" and indented
    // continuation text do not match.
    static const QRegularExpression code(QStringLiteral("^\\d{3}( |$)"));
    return code.match(line).hasMatch();
}

bool isErrorReply(const QString& line)
{
    // 1xx preliminary replies are screened out before this is asked, so only 4xx and 5xx count as
    // refusals.
    return line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5'));
}
}

FtpClient::FtpClient(QObject* parent) : QObject(parent)
{
    // The deadline covers one whole dialogue and fires once; the rate timer repeats for every
    // window.
    deadlineTimer_.setSingleShot(true);
    connect(&deadlineTimer_, &QTimer::timeout, this, &FtpClient::onDeadline);
    connect(&rateTimer_, &QTimer::timeout, this, &FtpClient::checkRate);
    connect(&control_, &QTcpSocket::connected, this, &FtpClient::onControlConnected);
    connect(&control_, &QTcpSocket::readyRead, this, &FtpClient::onControlReadyRead);
    connect(&control_, &QTcpSocket::disconnected, this, &FtpClient::onControlDisconnected);
    connect(&control_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close is left to onControlDisconnected, which fails only while a download still
        // runs.
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail(QStringLiteral("The connection to the server failed: ") + control_.errorString());
    });
    connect(&data_, &QTcpSocket::readyRead, this, &FtpClient::onDataReadyRead);
    connect(&data_, &QTcpSocket::disconnected, this, &FtpClient::onDataDisconnected);
    connect(&data_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The server closing the data connection is how a transfer normally ends, through
        // onDataDisconnected, so it is no failure here.
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail(QStringLiteral("The data connection failed: ") + data_.errorString());
    });
}

FtpClient::~FtpClient()
{
    // The sockets go last and would report their closing to a half-gone client.
    control_.disconnect(this);
    data_.disconnect(this);
}

std::optional<FtpClient::Target> FtpClient::parseUrl(const QString& url)
{
    if (!url.startsWith(kScheme))
        return std::nullopt;
    const QString rest = url.mid(kScheme.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    Target target{rest.left(slash), 21, rest.mid(slash)};
    const qsizetype colon = target.host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const uint port = target.host.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535 || colon == 0)
            return std::nullopt;
        target.port = static_cast<quint16>(port);
        target.host.truncate(colon);
    }
    return target;
}

std::optional<FtpClient::PassiveAddress> FtpClient::parsePassiveReply(const QString& line)
{
    static const QRegularExpression numbers(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    // Only the text after the last "(" is searched; with no "(" the index becomes 0 and the whole
    // line is searched.
    const QRegularExpressionMatch match = numbers.match(line.mid(line.lastIndexOf(QLatin1Char('(')) + 1));
    if (!match.hasMatch())
        return std::nullopt;
    QList<int> values;
    for (int i = 1; i <= 6; ++i) {
        values.append(match.captured(i).toInt());
        if (values.last() > 255)
            return std::nullopt;
    }
    const int port = values[4] * 256 + values[5];
    if (port == 0)
        return std::nullopt;
    const QString host = QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
    return PassiveAddress{host, static_cast<quint16>(port)};
}

bool FtpClient::download(const QString& url, const QString& localFile)
{
    const auto target = parseUrl(url);
    // Checked before anything changes, so a refused call leaves a running download untouched.
    if (state_ != State::Idle || !target)
        return false;
    remotePath_ = target->path;
    localPath_ = localFile;
    bytesGotten_ = 0;
    announcedSize_.reset();
    greeted_ = false;
    // All reply tracking is reset so nothing from an earlier session is paired with this one's
    // commands.
    awaitingReply_.clear();
    partialLine_.clear();
    control_.abort();
    data_.abort();
    state_ = State::LoggingIn;
    // This deadline runs from the connect attempt until the passive reply opens the transfer.
    deadlineTimer_.start(limits_.dialogueDeadline);
    control_.connectToHost(target->host, target->port);
    return true;
}

void FtpClient::abort()
{
    if (state_ != State::Idle)
        stop();
}

// Both commands join awaitingReply_ before any reply arrives; the greeting, which comes first, is
// paired with neither, because trackCompletion only takes entries once greeted_ is set.
void FtpClient::onControlConnected()
{
    // Sent at once, without waiting for the greeting or the password request.
    sendCommand(QStringLiteral("USER anonymous"));
    // The password never appears in a failure message.
    sendCommand(QStringLiteral("PASS ") + password_, QStringLiteral("PASS"));
}

void FtpClient::onControlReadyRead()
{
    // Bytes pile up until a newline, since one read may hold part of a line or several lines.
    partialLine_ += control_.readAll();
    qsizetype lineEnd = 0;
    // The loop stops once a line ends the download, so lines after a success or failure are not
    // handled.
    while (state_ != State::Idle && (lineEnd = partialLine_.indexOf('\n')) >= 0) {
        const QByteArray piece = partialLine_.left(lineEnd + 1);
        partialLine_.remove(0, lineEnd + 1);
        handleReplyLine(replyText(piece));
    }
    // A reply line may arrive in several pieces; only a runaway one is cut.
    if (state_ != State::Idle && partialLine_.size() >= kLongestLine)
        handleReplyLine(replyText(std::exchange(partialLine_, {})));
}

void FtpClient::onControlDisconnected()
{
    if (state_ != State::Idle)
        fail(QStringLiteral("The server closed the connection"));
}

void FtpClient::handleReplyLine(const QString& line)
{
    // A line like "230-..." opens a multi-line reply and carries nothing to act on.
    if (line.size() > 3 && line.at(3) == QLatin1Char('-'))
        return;
    // Pairing comes first, so a refused essential command fails before the code checks below; they
    // all need a running state.
    trackCompletion(line);
    const QStringView code = QStringView(line).left(3);
    // The three commands are pipelined; their replies come back in order and are paired in that
    // order.
    if (code == u"230" && state_ == State::LoggingIn) {
        state_ = State::LoggedIn;
        sendCommand(QStringLiteral("TYPE I"));
        sendCommand(QStringLiteral("SIZE ") + remotePath_);
        sendCommand(QStringLiteral("PASV"));
    } else if (code == u"213" && state_ != State::Idle) {
        // The number follows "213 "; a line without one leaves announcedSize_ empty, and the
        // transfer is then checked only against largestFile.
        announcedSize_ = leadingNumber(line.mid(4));
        // Set to 0 when a 213 line carries no number; only when no 213 reply comes at all does the
        // previous value stay.
        fileSize_ = announcedSize_.value_or(0);
        // An empty optional compares below any number, so a missing size never fails here.
        if (announcedSize_ > limits_.largestFile)
            fail(QStringLiteral("The file is larger than %1 bytes: ").arg(limits_.largestFile) + line);
    } else if (code == u"227" && state_ == State::LoggedIn) {
        openDataConnection(line);
    } else if (code == u"221" && state_ != State::Idle) {
        // 221 is the expected answer to QUIT only after the transfer was accepted; at any other
        // point the server hung up early.
        if (state_ == State::Draining)
            succeed();
        else
            fail(QStringLiteral("The server ended the session: ") + line);
    }
}

// Error replies to the commands the download cannot do without end it.
// SIZE and TYPE may be refused: the file still comes.
void FtpClient::trackCompletion(const QString& line)
{
    // A 1xx reply, such as the one RETR gets before data flows, is preliminary and leaves its
    // command awaiting the final reply.
    if (state_ == State::Idle || !isFinalLine(line) || line.startsWith(QLatin1Char('1')))
        return;
    QString command = QStringLiteral("the connection");
    // The first final reply is the greeting and takes no command from the list.
    if (greeted_ && !awaitingReply_.isEmpty())
        command = awaitingReply_.takeFirst();
    greeted_ = true;
    if (!isErrorReply(line))
        return;
    // PASS counts only while logging in, since a refusal then means no login; "the connection"
    // stands for a refused greeting. Refusals of TYPE, SIZE and QUIT pass.
    const bool essential = command == u"the connection" || command.startsWith(u"USER")
        || (command == u"PASS" && state_ == State::LoggingIn) || command == u"PASV" || command.startsWith(u"RETR");
    if (essential)
        fail(QStringLiteral("The server refused %1: %2").arg(command, line));
}

void FtpClient::sendCommand(const QString& command, const QString& shownAs)
{
    // Pairing by position assumes one final reply per command sent.
    control_.write(command.toUtf8() + "\r\n");
    awaitingReply_.append(shownAs.isEmpty() ? command : shownAs);
}

void FtpClient::openDataConnection(const QString& passiveLine)
{
    const auto passive = parsePassiveReply(passiveLine);
    if (!passive) {
        fail(QStringLiteral("The server sent an unreadable passive address: ") + passiveLine);
        return;
    }
    // The QSaveFile writes beside localPath_ and replaces it only on commit() in succeed();
    // resetting it earlier throws the partial file away.
    localFile_ = std::make_unique<QSaveFile>(localPath_);
    if (!localFile_->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Cannot write %1: %2").arg(localPath_, localFile_->errorString()));
        return;
    }
    state_ = State::Transferring;
    // From here on the data must keep coming at the minimum rate.
    deadlineTimer_.stop();
    bytesInWindow_ = 0;
    // The repeating window starts here; checkRate reads bytesInWindow_ and clears it at each
    // timeout.
    rateTimer_.start(limits_.rateWindow);
    // Only the port is taken from the reply: the data connection goes to the
    // server already on the control connection, whatever address it names.
    data_.connectToHost(control_.peerAddress(), passive->port);
    // RETR goes out right after the connect starts; data is taken only while Transferring.
    sendCommand(QStringLiteral("RETR ") + remotePath_);
}

void FtpClient::onDataReadyRead()
{
    if (state_ == State::Transferring)
        saveDataBlock();
}

void FtpClient::saveDataBlock()
{
    const QByteArray block = data_.readAll();
    // exceedsLimit fails the download itself, so a block that would pass a limit is dropped, and
    // state_ is Idle afterwards.
    if (block.isEmpty() || exceedsLimit(bytesGotten_ + block.size()))
        return;
    if (localFile_->write(block) != block.size()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(localPath_, localFile_->errorString()));
        return;
    }
    bytesGotten_ += block.size();
    bytesInWindow_ += block.size();
    // fileSize_ is 0 here when the server reported no size.
    emit progress(QStringLiteral("Downloaded %1 of %2 bytes").arg(bytesGotten_).arg(fileSize_));
}

void FtpClient::onDataDisconnected()
{
    if (state_ == State::Transferring)
        endDataTransfer();
}

void FtpClient::endDataTransfer()
{
    // Takes what is still buffered; that may fail the download, hence the state check after it.
    saveDataBlock();
    if (state_ != State::Transferring)
        return;
    data_.close();
    // Without an announced size any byte count is accepted.
    if (announcedSize_ && bytesGotten_ != *announcedSize_) {
        fail(QStringLiteral("The server sent %1 of the %2 bytes it announced").arg(bytesGotten_).arg(*announcedSize_));
        return;
    }
    if (!localFile_->flush()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(localPath_, localFile_->errorString()));
        return;
    }
    state_ = State::Draining;
    rateTimer_.stop();
    // After the transfer the deadline covers the dialogue again, now waiting for QUIT's 221.
    deadlineTimer_.start(limits_.dialogueDeadline);
    sendCommand(QStringLiteral("QUIT"));
}

// Fails the download when size is more than the server announced or more
// than any update file may be.
bool FtpClient::exceedsLimit(qint64 size)
{
    if (announcedSize_ && size > *announcedSize_) {
        fail(QStringLiteral("The server sent more than the %1 bytes it announced").arg(*announcedSize_));
        return true;
    }
    if (size > limits_.largestFile) {
        fail(QStringLiteral("The file is larger than %1 bytes").arg(limits_.largestFile));
        return true;
    }
    return false;
}

void FtpClient::checkRate()
{
    // E.g. with the default limits, fewer than 1000 bytes in one 30 s window fail; the count
    // restarts each window, so one slow window is enough.
    if (bytesInWindow_ < limits_.minimumBytes) {
        fail(QStringLiteral("The transfer is too slow: fewer than %1 bytes in %2")
                 .arg(limits_.minimumBytes)
                 .arg(seconds(limits_.rateWindow)));
        return;
    }
    bytesInWindow_ = 0;
}

void FtpClient::onDeadline()
{
    // Draining means the data arrived and only QUIT's reply is missing; any other state means the
    // deadline ran out before or while the transfer was being set up.
    fail(state_ == State::Draining
            ? QStringLiteral("The server stopped answering: the transfer did not end within ") + seconds(limits_.dialogueDeadline)
            : QStringLiteral("The server stopped answering: no transfer within ") + seconds(limits_.dialogueDeadline));
}

// The local file takes the download's place only now that the server
// confirmed the whole transfer.
void FtpClient::succeed()
{
    // A failed commit leaves the target file as it was.
    if (!localFile_->commit()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(localPath_, localFile_->errorString()));
        return;
    }
    localFile_.reset();
    stop();
    emit finished(true, QString());
}

void FtpClient::fail(const QString& reason)
{
    // Events from a download that already ended reach here too and are dropped, so finished()
    // comes once per download.
    if (state_ == State::Idle)
        return;
    stop();
    emit finished(false, reason);
}

// An unfinished download leaves the local path as it was.
void FtpClient::stop()
{
    // Idle is set before the sockets are aborted, so any handler they trigger finds the download
    // over.
    state_ = State::Idle;
    localFile_.reset();
    deadlineTimer_.stop();
    rateTimer_.stop();
    data_.abort();
    control_.abort();
}
