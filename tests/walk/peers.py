"""The walk's iCloud side: its Dovecot and SMTP server (started by CTest fixtures from
tests/servers), the seeded mailbox, the program's server settings, and what the walk reads there:
`doveadm` for the mailboxes, the spool for what was submitted."""
import configparser
import email.message
import email.utils
import glob
import json
import os
import subprocess

USER = "walk@icloud.test"
PASSWORD = "abcdefghijklmnop"


def plain(sender, subject, text, attachment=None):
    message = email.message.EmailMessage()
    message["From"] = sender
    message["To"] = USER
    message["Subject"] = subject
    message["Date"] = email.utils.formatdate(localtime=True)
    message["Message-ID"] = email.utils.make_msgid(domain="voorbeeld.nl")
    message.set_content(text)
    if attachment:
        name, data = attachment
        message.add_attachment(data, maintype="text", subtype="plain", filename=name)
    return message


def newsletter(unsubscribe):
    """A newsletter with one-click unsubscribe (RFC 8058) at the recorder."""
    message = plain("De Fietsenmaker <nieuws@fietsenmaker.example.nl>", "Nieuws van De Fietsenmaker",
                    "De nieuwe modellen staan in de winkel.\n")
    message["List-Unsubscribe"] = "<%s>" % unsubscribe
    message["List-Unsubscribe-Post"] = "List-Unsubscribe=One-Click"
    return message


# The seeded INBOX: plain mails, one with an attachment, and a newsletter.
def seeds(unsubscribe):
    return [
        plain("Eva de Boer <eva@voorbeeld.nl>", "Welkom op iCloud", "Fijn dat je er bent.\n"),
        plain("Daan Peters <daan@voorbeeld.nl>", "Agenda voor maandag", "Om negen uur de stand-up, daarna het overleg.\n"),
        plain("Noor Vermeulen <noor@voorbeeld.nl>", "Offerte in de bijlage", "Zie de bijlage.\n",
              attachment=("offerte.txt", b"Offerte: 3 uur werk\n")),
        newsletter(unsubscribe),
    ]


class Peers:
    def __init__(self, folder):
        self.folder = folder
        dovecot = os.path.join(folder, "dovecot")
        with open(os.path.join(dovecot, "server")) as server:
            self.dovecot_config = os.path.join(server.read().strip(), "dovecot.conf")
        with open(os.path.join(dovecot, "port")) as port:
            self.imap_port = int(port.read())
        self.cas = [os.path.join(dovecot, "ca.pem")]
        smtp = os.path.join(folder, "smtp")
        with open(os.path.join(smtp, "server.json")) as info:
            server = json.load(info)
        self.smtp_port = server["port"]
        self.spool = server["spool"]
        self.cas.append(server["ca"])
        with open(os.path.join(folder, "recorder", "server.json")) as info:
            recorder = json.load(info)
        self.unsubscribe = "https://localhost:%d/status/200/afmelden?lid=7" % recorder["port"]
        self.requests = recorder["requests"]
        self.cas.append(recorder["ca"])

    def doveadm(self, *arguments, input=None):
        result = subprocess.run(["doveadm", "-c", self.dovecot_config, *arguments], input=input,
                                capture_output=True)
        if result.returncode != 0:
            raise RuntimeError("doveadm %s: %s" % (" ".join(arguments), result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def save(self, message, mailbox="INBOX"):
        self.doveadm("save", "-u", USER, "-m", mailbox, input=bytes(message))

    def seed(self):
        self.seeded = seeds(self.unsubscribe)
        for message in self.seeded:
            self.save(message)

    def subjects(self, mailbox):
        """The subjects in a mailbox, as Dovecot holds them."""
        out = self.doveadm("fetch", "-u", USER, "hdr.subject", "mailbox", mailbox)
        return [line.split(":", 1)[1].strip() for line in out.splitlines() if line.lower().startswith("hdr.subject:")]

    def flags(self, mailbox, subject):
        """The flags of the mails with this subject in a mailbox, as Dovecot holds them."""
        out = self.doveadm("fetch", "-u", USER, "hdr.subject flags", "mailbox", mailbox)
        found, shown = [], None
        for line in out.splitlines():
            key, _, value = line.partition(":")
            if key.lower() == "hdr.subject":
                shown = value.strip()
            elif key.lower() == "flags" and shown == subject:
                found.append(value.split())
        return found

    def submitted(self):
        """The messages the SMTP server accepted, oldest first."""
        names = sorted(glob.glob(os.path.join(self.spool, "*.eml")), key=lambda path: int(os.path.basename(path)[:-4]))
        return [open(name, "rb").read() for name in names]

    def recorded(self):
        """The requests the recorder got, oldest first."""
        if not os.path.exists(self.requests):
            return []
        with open(self.requests) as lines:
            return [json.loads(line) for line in lines if line.strip()]

    def write_settings(self, config_home, ca_file):
        """The program's server keys in its settings file, before its first start; the CAs of
        every peer together in one file."""
        with open(ca_file, "w") as out:
            for ca in self.cas:
                with open(ca) as pem:
                    out.write(pem.read())
        settings = configparser.ConfigParser()
        settings.optionxform = str
        settings["General"] = {
            "icloudIMAPHost": "localhost", "icloudIMAPPort": str(self.imap_port),
            "icloudSMTPHost": "localhost", "icloudSMTPPort": str(self.smtp_port),
            "trustedCAFile": ca_file,
        }
        folder = os.path.join(config_home, "Quorvale")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Mavrel.ini"), "w") as out:
            settings.write(out, space_around_delimiters=False)
