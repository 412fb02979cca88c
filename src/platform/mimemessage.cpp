/*
 * Builds outgoing mail and parses incoming mail with GMime. WriteMimeMessage assembles a
 * multipart/mixed message from a quoted-printable text part and one base64 attachment, and writes
 * it with CRLF line ends. ReadMailHeaders and ReadMimeMessage parse with one shared set of lenient
 * options and fill a ReceivedMail from the headers. ReadMimeMessage then walks the MIME tree
 * recursively, keeping the first plain-text body and writing each attachment to a numbered
 * temporary file, and it deletes every written file if any write fails. Each public function first
 * makes sure GMime is initialised once per process.
 */
#include "platform/mimemessage.h"

#include "platform/safename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <memory>
#include <mutex>

namespace vevez {

namespace {

void InitGMime()
{
    static std::once_flag once;
    // std::call_once runs the initialisation once, even when entry points start on several threads
    // at the same time.
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T> struct GUnref
{
    // Deleter for unique_ptr that drops one GObject reference; null is ignored.
    void operator()(T* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GUnref<T>>;

QString Utf8(const char* s)
{
    // A null string from GMime becomes a null QString instead of being passed to fromUtf8.
    return s ? QString::fromUtf8(s) : QString();
}

// Old mailers write 8-bit headers in their own character set: UTF-8 first, then the
// Western European sets our users' correspondents use.
GMimeParserOptions* ParserOptions()
{
    // Built on first use and never freed, so every parse shares it; initialising a function-local
    // static is thread-safe in C++.
    static GMimeParserOptions* options = [] {
        GMimeParserOptions* o = g_mime_parser_options_new();
        static const char* charsets[] = {"UTF-8", "windows-1252", "iso-8859-1", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, charsets);
        // Loose compliance lets malformed encoded words, parameters and addresses be parsed rather
        // than rejected.
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        return o;
    }();
    return options;
}

void FillHeaders(GMimeMessage* msg, ReceivedMail* mail)
{
    InternetAddressList* from = g_mime_message_get_from(msg);
    if (from && internet_address_list_length(from) > 0) {
        // The whole From list becomes display text, while fromAddress takes only the first entry's
        // bare address, and only when that entry is a mailbox rather than a group.
        char* text = internet_address_list_to_string(from, nullptr, FALSE);
        mail->from = Utf8(text);
        g_free(text);
        InternetAddress* first = internet_address_list_get_address(from, 0);
        if (INTERNET_ADDRESS_IS_MAILBOX(first))
            mail->fromAddress =
                Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)));
    }
    mail->subject = Utf8(g_mime_message_get_subject(msg));
    // The Date header is only trimmed, never parsed.
    mail->date = Utf8(g_mime_object_get_header(GMIME_OBJECT(msg), "Date")).trimmed();
}

// The domain of the sender's address as a Message-ID takes it: ASCII (an international name
// in its ACE form) and nothing but letters, digits, dots and hyphens. "localhost" when the
// address has none that qualifies.
QByteArray MessageIdDomain(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    const QByteArray ace = at < 0 ? QByteArray() : QUrl::toAce(address.mid(at + 1).trimmed());
    // An empty ACE form (no '@' or a failed conversion) or any other character makes the result
    // "localhost".
    const bool plain = !ace.isEmpty() && std::all_of(ace.begin(), ace.end(), [](char c) {
        return std::isalnum(uchar(c)) || c == '.' || c == '-';
    });
    return plain ? ace : QByteArrayLiteral("localhost");
}

// State shared by the recursive walk: the destination folder, the mail being filled and the first
// write failure, which stops the walk.
struct Walk
{
    QString folder;
    ReceivedMail* mail = nullptr;
    QString error;
    bool failed = false;
};

void Visit(GMimeObject* part, Walk* walk, int depth);

void VisitPart(GMimePart* part, Walk* walk)
{
    const char* filename = g_mime_part_get_filename(part);
    // A part with a filename or an attachment disposition counts as an attachment; every other
    // part is only considered as body text.
    const bool attachment = filename || g_mime_part_is_attachment(part);
    if (!attachment) {
        GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
        // Only the first text/plain part is kept; later ones, such as another copy of the text,
        // are ignored because text is no longer empty.
        if (walk->mail->text.isEmpty() && GMIME_IS_TEXT_PART(part) &&
            g_mime_content_type_is_type(type, "text", "plain")) {
            char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
            walk->mail->text = Utf8(text);
            g_free(text);
        }
        return;
    }
    // The name as sent: the caller makes it safe, knowing what its parts mean.
    const QString name = Utf8(filename);
    // A part whose name SafeFileName reduces to nothing is skipped, leaving no file and no entry.
    if (SafeFileName(name).isEmpty())
        return;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return;
    // The index is the count before appending, so the first saved attachment is ".vevez-mail-0"
    // and the second ".vevez-mail-1", distinct within one message.
    const QString target =
        QDir(walk->folder)
            .filePath(QStringLiteral(".vevez-mail-%1").arg(walk->mail->attachments.size()));
    GPtr<GMimeStream> out(g_mime_stream_fs_open(QFile::encodeName(target).constData(),
                                                O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr));
    bool ok = out && g_mime_data_wrapper_write_to_stream(content, out.get()) >= 0 &&
              g_mime_stream_flush(out.get()) == 0;
    // Close is tried even after a failed write, and its result still counts towards ok.
    if (out)
        ok = g_mime_stream_close(out.get()) == 0 && ok;
    // The entry is added even on failure, so ReadMimeMessage's cleanup also removes the partly
    // written file.
    walk->mail->attachments.append({name, target});
    if (!ok) {
        walk->failed = true;
        walk->error =
            QStringLiteral("Não foi possível gravar o anexo \"%1\" (disco cheio?).").arg(name);
    }
}

void Visit(GMimeObject* part, Walk* walk, int depth)
{
    if (!part || walk->failed || depth > 32) // deeper nesting is no real mail
        return;
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multi = GMIME_MULTIPART(part);
        const int n = g_mime_multipart_get_count(multi);
        // Once a write fails, no further sibling is visited.
        for (int i = 0; i < n && !walk->failed; ++i)
            Visit(g_mime_multipart_get_part(multi, i), walk, depth + 1);
    } else if (GMIME_IS_MESSAGE_PART(part)) {
        // An attached message is descended into, so attachments of forwarded mail are saved too.
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (inner)
            Visit(g_mime_message_get_mime_part(inner), walk, depth + 1);
    } else if (GMIME_IS_PART(part)) {
        VisitPart(GMIME_PART(part), walk);
    }
}

} // namespace

bool WriteMimeMessage(const OutgoingMail& mail, const QString& messageFile, QString* error)
{
    InitGMime();
    GPtr<GMimeMessage> msg(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(msg.get(), GMIME_ADDRESS_TYPE_FROM,
                               mail.fromName.toUtf8().constData(),
                               mail.fromAddress.toUtf8().constData());
    // The single To address serves as both display name and address, and the single Cc address
    // likewise below.
    g_mime_message_add_mailbox(msg.get(), GMIME_ADDRESS_TYPE_TO, mail.to.toUtf8().constData(),
                               mail.to.toUtf8().constData());
    if (!mail.cc.isEmpty())
        g_mime_message_add_mailbox(msg.get(), GMIME_ADDRESS_TYPE_CC, mail.cc.toUtf8().constData(),
                                   mail.cc.toUtf8().constData());
    g_mime_message_set_subject(msg.get(), mail.subject.toUtf8().constData(), "utf-8");
    // Mail servers and filters count a message without one against it.
    char* id = g_mime_utils_generate_message_id(MessageIdDomain(mail.fromAddress).constData());
    g_mime_message_set_message_id(msg.get(), id);
    g_free(id);
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(msg.get(), now);
    g_date_time_unref(now);
    // Every message is marked highest priority through both the X-Priority and Importance headers.
    g_mime_object_set_header(GMIME_OBJECT(msg.get()), "X-Priority", "1 (Highest)", nullptr);
    g_mime_object_set_header(GMIME_OBJECT(msg.get()), "Importance", "high", nullptr);
    if (!mail.mailer.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(msg.get()), "X-Mailer",
                                 mail.mailer.toUtf8().constData(), nullptr);

    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    GPtr<GMimeTextPart> text(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_text(text.get(), mail.body.toUtf8().constData());
    // Quoted-printable keeps the UTF-8 body within 7-bit transports.
    g_mime_part_set_content_encoding(GMIME_PART(text.get()),
                                     GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));

    GPtr<GMimeStream> source(g_mime_stream_fs_open(
        QFile::encodeName(mail.attachmentFile).constData(), O_RDONLY, 0, nullptr));
    // The attachment is opened before messageFile is created, so this failure leaves no message
    // file.
    if (!source) {
        *error = QStringLiteral("Não foi possível ler o ficheiro \"%1\".").arg(mail.attachmentFile);
        return false;
    }
    GPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(source.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    const QString name = QFileInfo(mail.attachmentFile).fileName();
    // Only a name ending in ".zip" (any case) gets application/zip; anything else is
    // application/octet-stream.
    const bool zip = name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    GPtr<GMimePart> attachment(
        g_mime_part_new_with_type("application", zip ? "zip" : "octet-stream"));
    g_mime_part_set_content(attachment.get(), wrapper.get());
    g_mime_part_set_filename(attachment.get(), name.toUtf8().constData());
    g_mime_part_set_content_encoding(attachment.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(attachment.get()));
    g_mime_message_set_mime_part(msg.get(), GMIME_OBJECT(mixed.get()));

    // Cloning the defaults gives options that can be changed without affecting other writers; DOS
    // newlines produce the CRLF line ends SMTP expects.
    GMimeFormatOptions* format = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    GPtr<GMimeStream> out(g_mime_stream_fs_open(QFile::encodeName(messageFile).constData(),
                                                O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr));
    bool ok = out &&
              g_mime_object_write_to_stream(GMIME_OBJECT(msg.get()), format, out.get()) >= 0 &&
              g_mime_stream_flush(out.get()) == 0;
    if (out)
        ok = g_mime_stream_close(out.get()) == 0 && ok;
    g_mime_format_options_free(format);
    if (!ok) {
        // A partly written file is removed so no truncated message is left for sending.
        QFile::remove(messageFile);
        *error = QStringLiteral("Não foi possível preparar a mensagem (disco cheio?).");
    }
    return ok;
}

ReceivedMail ReadMailHeaders(const QByteArray& headers)
{
    InitGMime();
    ReceivedMail mail;
    QByteArray bytes = headers;
    // A TOP answer may lack the blank line that ends the headers; appending one lets the parser
    // see a complete header block followed by an empty body.
    if (!bytes.contains("\n\n") && !bytes.contains("\r\n\r\n"))
        bytes.append("\r\n\r\n");
    GPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), ParserOptions()));
    // A reply the parser cannot turn into a message gives an empty ReceivedMail with no error.
    if (msg)
        FillHeaders(msg.get(), &mail);
    return mail;
}

bool ReadMimeMessage(const QString& messageFile, const QString& saveFolder, ReceivedMail* mail,
                     QString* error)
{
    InitGMime();
    *mail = ReceivedMail();
    GPtr<GMimeStream> stream(
        g_mime_stream_fs_open(QFile::encodeName(messageFile).constData(), O_RDONLY, 0, nullptr));
    if (!stream) {
        *error = QStringLiteral("Não foi possível ler a mensagem recebida.");
        return false;
    }
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), ParserOptions()));
    if (!msg) {
        *error = QStringLiteral("A mensagem recebida não está num formato que o Vevez leia.");
        return false;
    }
    FillHeaders(msg.get(), mail);
    Walk walk;
    walk.folder = saveFolder;
    walk.mail = mail;
    Visit(g_mime_message_get_mime_part(msg.get()), &walk, 0);
    if (walk.failed) {
        // Every file written so far, the failed one included, is deleted and the list cleared, so
        // a failed read leaves only the headers in *mail.
        for (const ReceivedAttachment& a : std::as_const(mail->attachments))
            QFile::remove(a.savedPath);
        mail->attachments.clear();
        *error = walk.error;
        return false;
    }
    return true;
}

} // namespace vevez
