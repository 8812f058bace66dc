// Runs one case of the running QtTest program again as the user "nobody", for cases about file
// rights that root would not notice.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>

inline void makeMode(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("chmod %s: %s", qPrintable(path), strerror(errno));
}

// Root reads and writes whatever the modes say, so a case about refused rights runs again, as
// the user "nobody", in a copy of this program placed where every user may go (the build
// directory may lie where nobody may not). Files the sanitizers' options name are copied too.
struct Rerun {
    bool passed = false;
    QString skipReason;
    QString output;
};

class NobodyRunner {
public:
    static NobodyRunner& instance() {
        static NobodyRunner runner;
        return runner;
    }

    Rerun run(const QString& testClass, const QString& testFunction, const QString& dataTag) {
        if (!problem_.isEmpty()) return {false, problem_, {}};
        QProcess child;
        start(child, {testFunction + ":" + dataTag});
        const bool ended = child.waitForFinished(300000);
        Rerun result;
        result.output = QString::fromLocal8Bit(child.readAll());
        result.passed = ended && child.exitStatus() == QProcess::NormalExit &&
                        child.exitCode() == 0 &&
                        result.output.contains("PASS   : " + testClass + "::" + testFunction + "(" +
                                               dataTag + ")");
        return result;
    }

private:
    NobodyRunner() {
        setpriv_ = QStandardPaths::findExecutable("setpriv");
        const passwd* nobody = ::getpwnam("nobody");
        if (setpriv_.isEmpty() || nobody == nullptr) {
            problem_ = "without setpriv (util-linux) and a user \"nobody\" the case cannot run "
                       "as an ordinary user";
            return;
        }
        user_ = {"--reuid=" + QString::number(nobody->pw_uid),
                 "--regid=" + QString::number(nobody->pw_gid), "--clear-groups", "--"};
        const QString work = sandbox_.filePath("work");
        copy_ = sandbox_.filePath("copy-of-test");
        if (!sandbox_.isValid() || !QDir().mkdir(work) ||
            !QFile::copy(QCoreApplication::applicationFilePath(), copy_)) {
            problem_ = "no place for a copy of the test that nobody may run";
            return;
        }
        makeMode(sandbox_.path(), 0755);
        makeMode(copy_, 0755);
        makeMode(work, 0777);
        environment_ = childEnvironment(work);
        QProcess probe;
        start(probe, {"-functions"});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            problem_ = "cannot run a program as user nobody here: " +
                       QString::fromLocal8Bit(probe.readAll()).trimmed();
    }

    QProcessEnvironment childEnvironment(const QString& work) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", work);
        env.insert("HOME", work);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("XDG_RUNTIME_DIR");  // root's, which nobody may not use
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (env.contains(name)) env.insert(name, withCopiedFiles(env.value(name)));
        return env;
    }

    QString withCopiedFiles(const QString& options) {
        QStringList parts = options.split(':');
        for (QString& part : parts) {
            if (!part.startsWith("suppressions=")) continue;
            const QString copy = sandbox_.filePath("suppressions-" + QString::number(++copies_));
            if (!QFile::copy(part.mid(int(std::strlen("suppressions="))), copy)) continue;
            makeMode(copy, 0644);
            part = "suppressions=" + copy;
        }
        return parts.join(':');
    }

    void start(QProcess& process, const QStringList& arguments) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environment_);
        process.setWorkingDirectory(sandbox_.filePath("work"));
        process.start(setpriv_, user_ + QStringList{copy_} + arguments);
    }

    QTemporaryDir sandbox_;
    QString setpriv_;
    QStringList user_;  // the options of setpriv that make the program run as nobody
    QString copy_;
    QString problem_;
    QProcessEnvironment environment_;
    int copies_ = 0;
};
