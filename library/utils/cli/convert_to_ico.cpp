/*
 * Converts an image to a multi-size ICO with ImageMagick and refuses to start while another
 * process runs. On any failure it deletes its own output, logs the closing lines, and then
 * rethrows. The list of icon sizes depends on which ImageMagick command was found.
 */
#include "library/utils/cli/convert_to_ico.h"

#include "library/utils/cli/stack_trace.h"
#include "library/utils/drop_channel.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QFileInfo>

QString iconSizes::forCommand(const QString &command)
{
    QString executable = command;
    // Strips one pair of surrounding single quotes before reading the file name. For example,
    // "'/usr/bin/convert'" gives "convert", and so the list without 512.
    if (executable.size() >= 2 && executable.startsWith(QLatin1Char('\'')) && executable.endsWith(QLatin1Char('\'')))
        executable = executable.mid(1, executable.size() - 2);
    if (QFileInfo(executable).fileName() == u"convert")
        return QStringLiteral("16,32,48,64,128,256");
    return QStringLiteral("16,32,48,64,128,256,512");
}

QCoro::Task<QString> Cli::ConvertToIco::convertToIco(QString path)
{
    logger().log(QStringLiteral("=== Starting ICO Conversion Process ==="));
    logger().log(QStringLiteral("Input path: ") + path);
    // Checked before any path is chosen or written, so a refused run leaves no file.
    if (co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("⚠️ Process conflict: Another conversion process is running"), LogLevel::warning);
        throw std::runtime_error("Another process is already running");
    }
    // Chosen before the tool runs. It is also the path deleted on failure below.
    const QString output = Cli::_getUniqueFilePath(path, QStringLiteral("ico"));
    logger().log(QStringLiteral("Generated output path: ") + output);

    // The failure is held rather than rethrown at once, so the closing log lines below run on both
    // paths.
    std::exception_ptr failure;
    try {
        const QString magick = co_await _cli.toolCommand(QStringLiteral("imagemagick"));
        const QStringList arguments{path, QStringLiteral("-define"),
                                    QStringLiteral("icon:auto-resize=") + iconSizes::forCommand(magick), output};
        logger().log(QStringLiteral("🚀 Launching ImageMagick process..."));
        logger().log(QStringLiteral("ImageMagick command arguments: ") + arguments.join(QLatin1Char(' ')));
        co_await _cli.run(magick, arguments);
        // A tool that ends well but writes nothing has still failed.
        if (QFileInfo(output).size() <= 0)
            throw std::runtime_error(QStringLiteral("ImageMagick wrote no icon to %1").arg(output).toStdString());
        logger().log(QStringLiteral("✅ ICO conversion completed successfully"));
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("❌ Critical error during ICO conversion: ") + errorText(error), LogLevel::error);
        logger().log(QStringLiteral("Stack trace: ") + cliTrace::here(), LogLevel::error);
        failure = std::current_exception();
        // An empty or partly written icon is no result; the unique path made it this run's own.
        if (QFileInfo(output).isFile())
            QFile::remove(output);
    }
    logger().log(QStringLiteral("Cleaning up process resources"));
    logger().log(QStringLiteral("=== ICO Conversion Process Completed ==="));
    if (failure)
        std::rethrow_exception(failure);
    co_return output;
}
