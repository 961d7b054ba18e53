"""The steps of the walk, in order. Each acts only through X input, reads the window only through
AT-SPI and checks the other side with its own tools; each check polls within its limit."""
import email
import email.policy
import email.utils
import json
import os
import subprocess
import sys
import time
from datetime import datetime, timedelta
from zoneinfo import ZoneInfo

import reader
from mailwindow import MailWindow, strip_unread, unread
import peers
from peers import USER as ICLOUD_USER, Peers
from poll import CheckFailed, NotYet, holds_throughout, wait_until
from program import Program, program_environment
from record import Record, StepFailed, colours_in
from world import Desktop
from xinput import Input

DEMO_ADDRESS = "walk@tuta.com"
DEMO_PASSWORD = "mavrel-demo"
WRONG_PASSWORD = "niet-het-wachtwoord"
HOLD = 10  # seconds a removal is held behind its notice before it reaches the server
# The menu shortcuts: Command is Ctrl, Control is Meta (the Super key under X).
ARCHIVE_KEYS = "ctrl+super+a"
QUIT_KEYS = "ctrl+q"
PALETTE_KEYS = "ctrl+k"
SETTINGS_KEYS = "ctrl+comma"
SEND_KEYS = "ctrl+Return"
MAILTO_ADDRESS = "iemand@voorbeeld.nl"
MAILTO = "mailto:" + MAILTO_ADDRESS
TUTA_NEWSLETTERS = {"Fietsbond Nieuws", "Boekhandel De Vries", "Weekblad Tech"}
ICLOUD_PASSWORD_TYPED = "abcd efgh ijkl mnop"
REPLY_LINE = "Dank je, ik kom om drie uur."
HELD_SUBJECT = "Agenda voor maandag"
ICLOUD_NEWSLETTER = "Nieuws van De Fietsenmaker"
SNOOZED_SUBJECT = "Welkom op iCloud"
SNOOZE_LEAD = 120  # about how far ahead the walk snoozes a mail, in seconds
# The program's time zone (program.py), in which the sheet's calendar and time field read.
PROGRAM_ZONE = ZoneInfo("Europe/Amsterdam")
TUTA_FOLDERS = ["Inbox", "Nieuwsbrieven", "Verzonden", "Archief", "Prullenbak", "Meer"]


def curl(url, *options):
    """The status and body of one request to the feed server."""
    result = subprocess.run(["curl", "-s", "-o", "-", "-w", "\n%{http_code}", *options, url],
                            capture_output=True, text=True, timeout=30)
    body, _, status = result.stdout.rpartition("\n")
    return int(status or 0), body


def sender_name(mail):
    return email.utils.parseaddr(str(mail["From"]))[0]


def row_name_of(mail):
    """How the list names a seeded mail's row: sender and subject."""
    return "%s, %s" % (sender_name(mail), mail["Subject"])


def check(condition, what):
    if not condition:
        raise CheckFailed(what)


class Walk:
    def __init__(self, options):
        self.options = options
        self.environment = dict(os.environ)
        self.out = options.out
        self.record = Record(self.out, self.environment)
        self.record.tree = self.tree
        self.input = Input(self.environment)
        self.program = None
        self.window = None
        self.runs = 0
        self.read = None  # the mail read in step 2, archived in step 3
        self.pushed = None  # the mail pushed in step 5, answered in step 6
        self.desktop = None
        self.peers = Peers(options.peers) if options.peers else None
        self.endpoint = os.path.join(self.environment["XDG_RUNTIME_DIR"], "nl.quorvale.mavrel.shared", "mavrel-feed.json")

    # The program.

    def start(self, *arguments):
        self.runs += 1
        label = "program-%d" % self.runs
        log = self.record.path(label + ".log")
        self.program = Program(self.options.program, arguments, program_environment(self.environment), log)
        self.record.program_logs.append((label, log))
        self.window = MailWindow(self.program.pid)
        return self.program

    def tree(self):
        if self.program is None or not self.program.running():
            return ["(the program is not running)"]
        return reader.application(self.program.pid).dump()

    def focus(self):
        """Brings the main window to the front and gives it the keyboard."""
        self.input.activate(self.input.program_window(self.program.pid, "Mavrel"))

    def quit(self, what):
        """Quits with the menu's shortcut and waits until the process has ended."""
        self.focus()
        self.input.key(QUIT_KEYS)
        status = self.program.wait_ended(what)
        check(status == 0, "the program ended with status %s" % status)

    # The steps.

    def first_start(self, step):
        self.start()
        # The stand-in's worker is ready within a few hundred milliseconds, so the indicator shows
        # only briefly: it is looked for as often as a read allows.
        wait_until('"Tuta starten…" shows', lambda: self.window.frame().has("label", "Tuta starten…"), interval=0.005)
        wait_until("the login view shows", self.window.login_shown)
        self.focus()
        self.input.click(self.window.field("E-mailadres"))
        self.input.type(DEMO_ADDRESS)
        self.input.click(self.window.field("Wachtwoord"))
        self.input.type(WRONG_PASSWORD)
        self.input.key("Return")
        wait_until("the wrong password is refused", lambda: self.window.frame().has("label", "E-mailadres of wachtwoord klopt niet."))
        step.shot("wrong-password")

        self.input.click(self.window.field("Wachtwoord"))
        self.input.key("ctrl+a")
        self.input.type(DEMO_PASSWORD)
        self.input.key("Return")
        wait_until("the three columns show the demo inbox",
                   lambda: self.window.sidebar_rows() and self.window.rows() and self.window.list_title() == "Inbox",
                   seen=lambda: "sidebar %s, list %s" % (self.window.sidebar_names(), self.window.row_names()[:3]))
        names = self.window.sidebar_names()
        check(names == TUTA_FOLDERS, "the sidebar lists the Tuta folders plainly: %s" % names)
        check(self.window.has_row("Sanne de Vries, Afspraak volgende week"), "the demo inbox is listed")
        wait_until("the feed endpoint is published", lambda: os.path.exists(self.endpoint))
        # The third column: the mail the program chose, with its body.
        self.body_shows(step)

    def body_shows(self, step):
        wait_until("the mail's body shows", lambda: self.window.body_text().strip(), seen=self.window.body_text)
        self.body_painted(step)

    def read_mail(self, step):
        # The mail the program chose at login is read by now, so the counter only moves for ours.
        self.wait_for_chosen_mail_read()
        target = next(row for row in self.window.rows() if unread(row.name) and not row.selected())
        mail = strip_unread(target.name)
        before = self.window.counter("Inbox")
        self.input.click(target)
        wait_until("the clicked row is selected", lambda: self.window.row(mail).selected())
        wait_until("the row turns read", lambda: not unread(self.window.row(mail).name))
        wait_until("the inbox counter drops by one", lambda: self.window.counter("Inbox") == before - 1,
                   seen=lambda: "%d, was %d" % (self.window.counter("Inbox"), before))
        self.read = mail
        self.body_shows(step)

    def body_painted(self, step):
        """The body's area in the screenshot holds more than one colour: the page was painted."""
        extents = self.window.body().extents()
        colours = colours_in(step.shot(), extents)
        check(colours > 1, "the body's area %s is one flat colour" % (extents,))

    def archive_with_undo(self, step):
        mail = self.read
        self.focus()
        self.input.key(ARCHIVE_KEYS)
        wait_until("the row leaves at once", lambda: not self.window.has_row(mail), limit=2)
        wait_until('the notice "Gearchiveerd" shows', lambda: self.window.frame().has("label", "Gearchiveerd"))
        step.shot("notice")
        self.input.click(self.window.notice_button())
        wait_until("the row is back", lambda: self.window.has_row(mail))

        self.input.click(self.window.row(mail))
        wait_until("the row is selected again", lambda: self.window.row(mail).selected())
        self.focus()
        self.input.key(ARCHIVE_KEYS)
        wait_until("the row leaves again", lambda: not self.window.has_row(mail), limit=2)
        archived = time.monotonic()
        # The removal is held for its 10 s; the walk waits them out before it looks in the archive.
        time.sleep(max(0.0, HOLD - (time.monotonic() - archived)))
        self.input.click(self.window.sidebar_row("Archief"))
        wait_until("the archive folder is shown", lambda: self.window.list_title() == "Archief")
        wait_until("the mail is listed in the archive", lambda: self.window.has_row(mail),
                   seen=lambda: self.window.row_names()[:5])

    def add_icloud(self, step):
        self.focus()
        self.input.key(SETTINGS_KEYS)
        # A plain top-level widget: Qt gives the settings window the role "filler".
        settings = lambda: reader.window(self.program.pid, "Instellingen", role="filler")
        wait_until('the settings window "Instellingen" opens', lambda: settings().find("text", "iCloud-adres"))
        # It opens in front with the keyboard; the clicks keep it there.
        self.input.click(settings().find("text", "iCloud-adres"))
        self.input.type(ICLOUD_USER)
        self.input.click(settings().find("password text", "App-specifiek wachtwoord"))
        self.input.type(ICLOUD_PASSWORD_TYPED)
        add = wait_until('"Voeg toe" is enabled', lambda: (lambda button: button if button.enabled() else None)(
            settings().find("push button", "Voeg toe")))
        self.input.click(add)
        wait_until("the account is listed in the settings", lambda: settings().has("push button", "Verwijder " + ICLOUD_USER),
                   limit=60)
        step.shot("settings")
        # Kept above the main window as its transient, it would keep the keyboard: it is closed.
        self.input.close_window(self.input.program_window(self.program.pid, "Instellingen"))
        wait_until("the settings window closes", lambda: not any(
            each.name == "Instellingen" for each in reader.windows(self.program.pid, role="filler")))

        def sections():
            names = self.window.sidebar_names()
            if names[:1] != ["Alle inboxen"] or "Tuta" not in names or ICLOUD_USER not in names:
                return None
            account = names[names.index(ICLOUD_USER) + 1:]
            return names if names.index("Tuta") < names.index(ICLOUD_USER) and "Inbox" in account else None
        wait_until('the sidebar shows "Alle inboxen", the sections "Tuta" and %s with its folders' % ICLOUD_USER,
                   sections, seen=self.window.sidebar_names)
        wait_until("the seeded newsletter is filed into Nieuwsbrieven on Dovecot",
                   lambda: ICLOUD_NEWSLETTER in self.dovecot_subjects("Nieuwsbrieven"),
                   seen=lambda: self.peers.subjects("INBOX"))
        wait_until('"Alle nieuwsbrieven" shows once a newsletter folder exists',
                   lambda: "Alle nieuwsbrieven" in self.window.sidebar_names(), seen=self.window.sidebar_names)
        self.input.click(self.window.sidebar_row("Alle inboxen"))
        wait_until("the unified inbox is shown", lambda: self.window.list_title() == "Alle inboxen",
                   seen=self.window.list_title)
        icloud = [row_name_of(mail) for mail in self.peers.seeded if mail["Subject"] != ICLOUD_NEWSLETTER]
        # A row's name may end with the label "Bijlage" after sender and subject.
        wait_until("the unified inbox holds the iCloud mails",
                   lambda: all(any(strip_unread(name) in (mail, mail + ", Bijlage") for name in self.window.row_names())
                               for mail in icloud),
                   seen=lambda: self.window.row_names())
        check(self.window.has_row("Sanne de Vries, Afspraak volgende week"), "the unified inbox holds the Tuta inbox")
        step.shot("unified-inbox")

    def push(self, step):
        # The Tuta inbox shows, which does not hold the pushed mail: its notification leads to another folder.
        self.input.click(self.window.sidebar_row("Inbox"))
        wait_until("the Tuta inbox is shown", lambda: self.selected_sidebar_row() == ("Tuta", "Inbox"),
                   seen=lambda: repr(self.selected_sidebar_row()))
        shown_before = self.notifications_displayed()
        mail = peers.plain("Lotte Smit <lotte@voorbeeld.nl>", "Nieuw via push", "Dit kwam zojuist binnen.\n")
        self.peers.save(mail)
        self.pushed = mail
        # The Parts give a pushed mail 5 s to be announced.
        wait_until("a notification shows within 5 s", lambda: self.notifications_displayed() > shown_before, limit=5,
                   seen=self.notifications_displayed)
        step.shot("notification")
        self.input.click_at(*self.dunst_centre())
        wait_until("the notification is clicked away", lambda: self.notifications_displayed() == shown_before)
        check(any("Nieuw via push" in entry for entry in self.notification_history()),
              "the clicked notification announced the pushed mail: %s" % self.notification_history())
        wait_until("the account's inbox is selected", lambda: self.selected_sidebar_row() == (ICLOUD_USER, "Inbox"),
                   seen=lambda: repr(self.selected_sidebar_row()))
        wait_until("the pushed mail is selected", lambda: [strip_unread(row.name) for row in self.window.selected_rows()]
                   == ["Lotte Smit, Nieuw via push"], seen=lambda: [row.name for row in self.window.selected_rows()])
        self.body_shows(step)

    def selected_sidebar_row(self):
        """The selected sidebar row as (its section, its name); the section is None above the first."""
        return next(((section, cell.name) for section, cell in self.sidebar_by_section() if cell.selected()), None)

    def sidebar_by_section(self):
        """The sidebar's folder rows, each with the section it lies in (None above the first)."""
        section = None
        for cell in self.window.sidebar_rows():
            if cell.name in ("Tuta", ICLOUD_USER):
                section = cell.name
            else:
                yield section, cell

    def notifications_displayed(self):
        return int(self.dunstctl("count", "displayed"))

    def notification_history(self):
        """The texts of the notifications dunst closed, newest first."""
        history = json.loads(self.dunstctl("history"))
        return [" ".join(str(entry.get(key, {}).get("data", "")) for key in ("summary", "body"))
                for entry in history["data"][0]]

    def dunstctl(self, *arguments):
        return subprocess.run(["dunstctl", *arguments], env=self.environment, capture_output=True, text=True,
                              check=True, timeout=10).stdout

    def dunst_centre(self):
        """The centre of dunst's window on the screen: dunst has no accessibility tree."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Dunst"], env=self.environment,
                               capture_output=True, text=True)
        ids = found.stdout.split()
        check(ids, "dunst shows a window")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], env=self.environment,
                                  capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        return (int(values["X"]) + int(values["WIDTH"]) // 2, int(values["Y"]) + int(values["HEIGHT"]) // 2)

    def reply_with_undo(self, step):
        original = self.pushed
        before = len(self.peers.submitted())
        self.input.click(self.window.toolbar_button("Antwoord"))
        compose = lambda: self.window.dialog("Antwoord")
        wait_until('the compose window "Antwoord" opens', lambda: compose().find("text", "Bericht"))
        self.input.activate(self.input.program_window(self.program.pid, "Antwoord"))
        self.input.click(compose().find("text", "Bericht"))
        self.input.type(REPLY_LINE)
        wait_until("the line is in the body", lambda: REPLY_LINE in compose().find("text", "Bericht").text())
        self.input.key(SEND_KEYS)
        wait_until("the compose window closes", lambda: not self.window.has_dialog("Antwoord"))
        sent = time.monotonic()
        notice = "Verstuurd vanaf " + ICLOUD_USER
        wait_until('the notice "%s" shows' % notice, lambda: self.window.frame().has("label", notice))
        step.shot("notice")
        self.input.click(self.window.notice_button())
        check(time.monotonic() - sent < HOLD, "the undo came before the send went")
        wait_until("the compose window reopens with the line",
                   lambda: REPLY_LINE in compose().find("text", "Bericht").text())
        holds_throughout("the spool stays empty", lambda: len(self.peers.submitted()) == before, duration=12)
        step.shot("reopened")

        self.input.activate(self.input.program_window(self.program.pid, "Antwoord"))
        self.input.click(compose().find("text", "Bericht"))
        self.input.key(SEND_KEYS)
        wait_until("the compose window closes again", lambda: not self.window.has_dialog("Antwoord"))
        wait_until('the notice "%s" shows again' % notice, lambda: self.window.frame().has("label", notice))
        submitted = wait_until("the spool holds the reply after the hold", lambda: self.peers.submitted()[before:],
                               limit=HOLD + 30)
        check(len(submitted) == 1, "one message was submitted: %d" % len(submitted))
        message = email.message_from_bytes(submitted[0], policy=email.policy.default)
        check(message["In-Reply-To"] == original["Message-ID"],
              "In-Reply-To %r names the original %r" % (message["In-Reply-To"], original["Message-ID"]))
        check(message["Bcc"] is None, "the submitted message has no Bcc header")
        check(REPLY_LINE in message.get_body(("plain",)).get_content(), "the submitted reply holds the line")
        wait_until('"Sent Messages" holds one copy', lambda: self.dovecot_subjects("Sent Messages").count(message["Subject"]) == 1,
                   seen=lambda: self.dovecot_subjects("Sent Messages"))
        wait_until("the original is \\Answered", lambda: any("\\Answered" in flags for flags in
                   self.peers.flags("INBOX", original["Subject"])), seen=lambda: self.peers.flags("INBOX", original["Subject"]))

    def snooze_and_wake(self, step):
        self.show_icloud_folder("Inbox")
        row_name = self.select_seeded(SNOOZED_SUBJECT)
        self.input.key("s")
        sheet = lambda: self.window.dialog("Snooze tot…")
        wait_until('the sheet "Snooze tot…" opens', lambda: sheet().find("spin button", "Tijd"))
        # The picker takes minutes: the next whole minute at least SNOOZE_LEAD seconds from now.
        wake = datetime.now(PROGRAM_ZONE) + timedelta(seconds=SNOOZE_LEAD + 60)
        wake = wake.replace(second=0, microsecond=0)
        self.pick_day(sheet, wake.day)
        # Tab leads from the calendar to the time field, which then holds its hours selected.
        self.input.key("Tab")
        wait_until("the time field has the keyboard", lambda: sheet().find("spin button", "Tijd").focused())
        self.input.type(wake.strftime("%H:%M"))
        step.shot("picked")
        # The hold starts once the key is taken, so it ends no sooner than HOLD after this.
        pressed = time.monotonic()
        self.input.key("Return")
        wait_until("the sheet closes", lambda: not self.window.has_dialog("Snooze tot…"))
        wait_until("the row leaves at once", lambda: not self.window.has_row(row_name), limit=2)
        wait_until('the notice "Terug op …" shows', lambda: self.window.frame().has("label", prefix="Terug op "))
        # The move is held for its 10 s; then the mail waits in "Later".
        wait_until('the mail is in "Later" on Dovecot after the hold', lambda: SNOOZED_SUBJECT in self.dovecot_subjects("Later"),
                   limit=HOLD + 30, seen=lambda: self.dovecot_subjects("INBOX"))
        check(time.monotonic() - pressed >= HOLD, "the mail stayed in the inbox during the hold")
        # "Later" is one of the account's own folders, which its "Meer" group holds: opened by a double click.
        self.input.double_click(self.icloud_sidebar_row("Meer"))
        wait_until('the account\'s "Meer" shows its folder "Later"', lambda: self.icloud_sidebar_row("Later"),
                   seen=self.window.sidebar_names)
        self.show_icloud_folder("Later")
        wait_until('the mail is listed in "Later"', lambda: self.window.has_row(row_name), seen=self.window.row_names)
        step.shot("later")

        self.show_icloud_folder("Inbox")
        shown_before = self.notifications_displayed()
        check(not self.window.has_row(row_name), "the mail is not in the inbox before its time")
        until_wake = (wake - datetime.now(PROGRAM_ZONE)).total_seconds()
        check(until_wake > 0, "the walk reached the inbox before the wake time")
        # The wait of the Parts: the mail comes back at its time, not before.
        holds_throughout("the mail stays away until its time", lambda: not self.window.has_row(row_name),
                         duration=max(0.0, until_wake - 2))
        wait_until("at its time the mail is back in the inbox, unread",
                   lambda: any(name == "Ongelezen, " + row_name for name in self.window.row_names()),
                   limit=30, seen=self.window.row_names)
        wait_until("a notification announces it", lambda: self.notifications_displayed() > shown_before,
                   seen=self.notifications_displayed)
        unread_rows = lambda: sum(1 for name in self.window.row_names() if unread(name))
        wait_until("the account's inbox counter counts it", lambda: self.icloud_counter("Inbox") == unread_rows(),
                   seen=lambda: "%d for %d unread rows" % (self.icloud_counter("Inbox"), unread_rows()))
        # The refresh that the mail's return sets off does not announce it once more.
        holds_throughout("one notification announces it", lambda: self.notifications_displayed() == shown_before + 1,
                         duration=5)
        check(SNOOZED_SUBJECT in self.dovecot_subjects("INBOX") and SNOOZED_SUBJECT not in self.dovecot_subjects("Later"),
              "on Dovecot the mail left \"Later\" for INBOX")
        step.shot("woken")
        self.input.click_at(*self.dunst_centre())
        wait_until("the notification is clicked away", lambda: self.notifications_displayed() == shown_before)
        check(any(SNOOZED_SUBJECT in entry for entry in self.notification_history()),
              "the notification announced the woken mail: %s" % self.notification_history())
        wait_until("the woken mail is selected", lambda: [strip_unread(row.name) for row in self.window.selected_rows()]
                   == [row_name], seen=lambda: [row.name for row in self.window.selected_rows()])

    def pick_day(self, sheet, day):
        """Clicks the day in the sheet's calendar: the first day of that number it takes (earlier
        days of the page are refused, so the first enabled one is the nearest)."""
        def cell():
            return next((each for each in sheet().find("table", "Ander tijdstip").find_all("table cell", str(day))
                         if each.enabled()), None)
        self.input.click(wait_until("the calendar shows day %d" % day, cell))
        wait_until("the day is selected", lambda: cell().selected())

    def unsubscribe(self, step):
        self.input.click(self.window.sidebar_row("Alle nieuwsbrieven"))
        wait_until('"Alle nieuwsbrieven" is shown', lambda: self.window.list_title() == "Alle nieuwsbrieven",
                   seen=self.window.list_title)
        newsletter = self.seeded(ICLOUD_NEWSLETTER)
        name = row_name_of(newsletter)
        self.input.click(wait_until("the iCloud newsletter is listed", lambda: self.window.row(name),
                                    seen=self.window.row_names))
        wait_until("the newsletter is selected", lambda: self.window.row(name).selected())
        self.body_shows(step)
        self.input.click(wait_until("its unsubscribe entry shows",
                                    lambda: self.window.frame().find("push button", "Afmelden voor deze nieuwsbrief")))
        app = lambda: reader.application(self.program.pid)
        wait_until('"Afmelden voor deze nieuwsbrief?" asks', lambda: app().has("label", "Afmelden voor deze nieuwsbrief?"))
        step.shot("confirm")
        before = len(self.peers.recorded())
        self.input.click(app().find("push button", "Afmelden"))
        posts = wait_until("the recorder has the POST", lambda: self.peers.recorded()[before:])
        notice = "Afgemeld bij " + sender_name(newsletter)
        wait_until('the notice "%s" shows' % notice, lambda: self.window.frame().has("label", notice))
        posts = self.peers.recorded()[before:]
        check(len(posts) == 1 and posts[0]["requestLine"].startswith("POST "), "one POST reached the recorder: %s"
              % [each["requestLine"] for each in posts])
        check(len(posts[0]["body"].encode("latin-1")) == 26, "the POST's body is 26 bytes: %r" % posts[0]["body"])

    def quit_while_held(self, step):
        self.show_icloud_folder("Inbox")
        row_name = self.select_seeded(HELD_SUBJECT)
        wait_until("archiving is on", lambda: self.window.toolbar_button("Archiveer").enabled())
        self.focus()
        self.input.key(ARCHIVE_KEYS)
        wait_until("the row leaves at once", lambda: not self.window.has_row(row_name), limit=2)
        wait_until('the notice "Gearchiveerd" shows', lambda: self.window.frame().has("label", "Gearchiveerd"))
        step.shot("held")
        self.quit("the program ends on its quit shortcut while the archive is held")
        check(not os.path.exists(self.endpoint), "the feed endpoint file is gone after the quit")
        check(HELD_SUBJECT in self.dovecot_subjects("Archive"), "the mail is in the account's archive on Dovecot: %s"
              % self.dovecot_subjects("Archive"))
        check(HELD_SUBJECT not in self.dovecot_subjects("INBOX"), "the mail left the account's inbox on Dovecot")

    def show_icloud_folder(self, name):
        """Clicks a folder of the iCloud account's section and waits until it is the one shown."""
        self.input.click(self.icloud_sidebar_row(name))
        wait_until("the account's %r is shown" % name, lambda: self.selected_sidebar_row() == (ICLOUD_USER, name),
                   seen=lambda: repr(self.selected_sidebar_row()))

    def select_seeded(self, subject):
        """Clicks the row of a seeded mail in the shown list until it is selected; its row name."""
        name = row_name_of(self.seeded(subject))
        self.input.click(wait_until("the mail is listed", lambda: self.window.row(name), seen=self.window.row_names))
        wait_until("the mail is selected", lambda: self.window.row(name).selected())
        return name

    def seeded(self, subject):
        return next(mail for mail in self.peers.seeded if mail["Subject"] == subject)

    def icloud_sidebar_row(self, name):
        """A folder row of the iCloud account's section."""
        for section, cell in self.sidebar_by_section():
            if section == ICLOUD_USER and cell.name == name:
                return cell
        raise NotYet("no row %r in the section %s" % (name, ICLOUD_USER))

    def icloud_counter(self, name):
        """The unread counter of a folder row in the iCloud account's section."""
        return self.window.counter_of(self.icloud_sidebar_row(name))

    def dovecot_subjects(self, mailbox):
        """The subjects in an account's mailbox; NotYet while the mailbox is not there."""
        try:
            return self.peers.subjects(mailbox)
        except RuntimeError as error:
            raise NotYet(str(error))

    def palette(self, step):
        mail = self.read
        # The Tuta archive, where step 3 left the mail (the first "Archief": Tuta's section comes first).
        self.input.click(self.window.sidebar_row("Archief"))
        wait_until("the archive folder is shown", lambda: self.window.list_title() == "Archief")
        wait_until("the archived mail is the selection", lambda: [strip_unread(row.name) for row in self.window.selected_rows()] == [mail])
        check(not unread(self.window.row(mail).name), "the mail is read before the palette marks it")
        self.focus()
        self.input.key(PALETTE_KEYS)
        wait_until("the palette opens", lambda: self.window.dialog("Opdrachten").find("text", "Wat wil je doen?"))
        self.input.type("ongelezen")
        wait_until('"Markeer als ongelezen" is the chosen command',
                   lambda: [row.name for row in self.window.dialog("Opdrachten").find("list", "Opdrachten").children()
                            if row.selected()] == ["Markeer als ongelezen"],
                   seen=lambda: [row.name for row in self.window.dialog("Opdrachten").find("list", "Opdrachten").children()])
        step.shot("chosen")
        self.input.key("Return")
        wait_until("the palette closes", lambda: not self.window.has_dialog("Opdrachten"))
        wait_until("the row turns unread", lambda: unread(self.window.row(mail).name))

    def feed(self, step):
        check(os.stat(self.endpoint).st_mode & 0o777 == 0o600, "the endpoint file is 0600")
        with open(self.endpoint) as endpoint:
            published = json.load(endpoint)
        base = "http://127.0.0.1:%d/feed/items" % published["port"]
        token = ["-H", "Authorization: Bearer " + published["token"]]
        status, body = curl(base, *token)
        check(status == 200, "GET /feed/items answers %d" % status)
        items = json.loads(body)
        authors = {item["author"] for item in items}
        check(TUTA_NEWSLETTERS <= authors, "the feed lists the Tuta newsletters: %s" % sorted(authors))
        icloud = (sender_name(self.seeded(ICLOUD_NEWSLETTER)), ICLOUD_NEWSLETTER)
        listed = {(item["author"], item["title"]) for item in items}
        check(icloud in listed, "the feed lists the iCloud newsletter %s: %s" % (icloud, sorted(listed)))
        status, body = curl(base)
        check(status == 401, "without the token GET /feed/items answers %d" % status)

        self.input.click(self.window.sidebar_row("Nieuwsbrieven"))
        wait_until("the newsletter folder is shown", lambda: self.window.list_title() == "Nieuwsbrieven")
        # The row the program chose is read by now, so only the feed's read can turn ours.
        self.wait_for_chosen_mail_read()
        item = wait_until("an unread newsletter of the feed is in the window", lambda: next(
            (each for each in items if each["unread"] and self.unread_row(each["author"], each["title"])), None))
        mail = "%s, %s" % (item["author"], item["title"])
        # An item's id is its two path pieces joined by "/".
        status, body = curl("%s/%s/read" % (base, item["id"]), *token, "-X", "POST",
                            "-H", "Content-Type: application/json", "--data", '{"read": true}')
        check(status == 200 and json.loads(body) == {"ok": True}, "POST read answers %d %s" % (status, body))
        wait_until("its row turns read", lambda: not unread(self.window.row(mail).name))

    def unread_row(self, author, title):
        """Whether an unread row of this mail is shown and not selected."""
        return any(row.name == "%s%s, %s" % ("Ongelezen, ", author, title) and not row.selected()
                   for row in self.window.rows())

    def wait_for_chosen_mail_read(self):
        wait_until("the mail the program chose is selected and read",
                   lambda: any(not unread(row.name) for row in self.window.selected_rows()))

    def mailto(self, step):
        self.input.click(self.window.sidebar_row("Inbox"))
        wait_until("the inbox is shown with a selected mail",
                   lambda: self.window.list_title() == "Inbox" and self.window.selected_rows())
        wait_until("archiving is on", lambda: self.window.toolbar_button("Archiveer").enabled())
        log = self.record.path("program-second.log")
        self.record.program_logs.append(("program-second", log))
        second = Program(self.options.program, [MAILTO], program_environment(self.environment), log)
        status = second.wait_ended("the second process ends")
        check(status == 0, "the second process ended with status %s" % status)
        wait_until('the first window opens "Nieuw bericht"', lambda: self.window.dialog("Nieuw bericht"))
        wait_until("it is addressed to the mailto URL's address",
                   lambda: self.window.dialog("Nieuw bericht").find("text", "Aan").text() == MAILTO_ADDRESS,
                   seen=lambda: self.window.dialog("Nieuw bericht").find("text", "Aan").text())
        wait_until("archiving is off while it is open", lambda: not self.window.toolbar_button("Archiveer").enabled())
        step.shot("compose")
        self.input.click(self.window.dialog("Nieuw bericht").find("push button", "Annuleer"))
        wait_until("the compose window closes unsent", lambda: not self.window.has_dialog("Nieuw bericht"))
        wait_until("archiving is on again", lambda: self.window.toolbar_button("Archiveer").enabled())

    def start_from_cache(self, step):
        # Step 12 quit the program.
        self.start()
        # The first whole read of the window: one torn by a view built anew meanwhile (the mail
        # view is, once the session has resumed) is read again.
        first = wait_until("the window shows", self.first_read, limit=60)
        step.shot("first-read")
        check(first["rows"], "the first read of the window holds the restored list; it read:\n" + first["tree"])
        check(not first["login"], "no login view at the start")
        # Until the Tuta session has resumed (composing needs it), no login view comes between.
        wait_until("the Tuta session resumes",
                   lambda: self.assert_no_login() and self.window.toolbar_button("Nieuw bericht").enabled())
        wait_until("the feed endpoint is published again", lambda: os.path.exists(self.endpoint))
        self.body_shows(step)

    def first_read(self):
        def read():
            try:
                rows = [row.name for row in self.window.rows()]
            except NotYet:
                rows = None
            return {"rows": rows, "login": self.window.login_shown(), "tree": "\n".join(self.window.frame().dump())}
        return self.window.consistent(read)

    def assert_no_login(self):
        check(not self.window.login_shown(), "a login view came between")
        return True

    def log_out(self, step):
        self.focus()
        self.input.click(self.window.menu_item("Account"))
        self.input.click(wait_until("the account menu opens", lambda: self.window.menu_item("Uitloggen")))
        wait_until("the login view shows", self.window.login_shown)
        wait_until("the feed endpoint file is gone", lambda: not os.path.exists(self.endpoint))
        step.shot("logged-out")
        self.quit("the program ends on its quit shortcut")
        self.start()
        wait_until("the login view shows after a new start", self.window.login_shown, limit=60)
        check(self.window.field("E-mailadres").text() == "", "the address field is empty")
        holds_throughout("nothing of the demo mailbox shows", lambda: not self.window.frame().has("list", "Berichten")
                         and self.window.login_shown(), duration=3)

    # The walk.

    def steps(self):
        return [
            (1, "first-start", 'first start: "Tuta starten…", a wrong password refused, the demo login reaches the three columns', self.first_start),
            (2, "read-mail", "an unread Tuta mail clicked: its body shows, the row turns read, the inbox counter drops by one", self.read_mail),
            (3, "archive-undo", "archived and undone, archived again: after the hold it is in the archive folder", self.archive_with_undo),
            (4, "add-icloud", 'the iCloud account added in the settings: "Alle inboxen", the sections, the unified inbox, the newsletter filed', self.add_icloud),
            (5, "push", "a mail saved into INBOX: a notification within 5 s; clicked, the account's inbox and that mail are selected", self.push),
            (6, "reply-undo", 'a reply from iCloud sent and undone: reopened, nothing submitted; sent again: submitted, "Sent Messages", \\Answered', self.reply_with_undo),
            (7, "snooze-wake", 'snoozed with "s" about two minutes ahead: the row leaves, after the hold it is in "Later"; at its time back in the inbox, unread, announced', self.snooze_and_wake),
            (8, "unsubscribe", 'the iCloud newsletter unsubscribed: one POST of 26 bytes at the recorder, "Afgemeld bij …"', self.unsubscribe),
            (9, "palette", 'the palette: its shortcut, "ongelezen", Return: the selected mail turns unread', self.palette),
            (10, "feed", "the feed read by curl: endpoint 0600, the Tuta and iCloud newsletters with the token, 401 without, a read that the window shows", self.feed),
            (11, "mailto", "a second start with a mailto URL: a compose window addressed to it, the second process ends, closed unsent", self.mailto),
            (12, "quit-held", "quit with the shortcut while an iCloud archive is held: the process ends, the endpoint gone, the mail in the account's archive", self.quit_while_held),
            (13, "start-from-cache", "started again: the first read holds the restored list, no login view, the session resumes", self.start_from_cache),
            (14, "log-out", "logged out: the login view, the endpoint gone; started again, nothing of the demo mailbox", self.log_out),
        ]

    def build_world(self, step):
        self.desktop = Desktop(self.record.path("world"), self.environment)
        if self.peers is not None:
            self.peers.seed()
            subjects = self.peers.subjects("INBOX")
            check(len(subjects) == len(self.peers.seeded), "Dovecot holds the seeded mails: %s" % subjects)
            self.peers.write_settings(self.environment["XDG_CONFIG_HOME"], os.path.join(self.environment["HOME"], "walk-ca.pem"))

    def run(self):
        try:
            self.record.step(0, "world", "the private desktop, the peers seeded, the program's server settings",
                             self.build_world)
            for number, slug, expectation, body in self.steps():
                self.record.step(number, slug, expectation, body)
                print("walk: step %d (%s) passed" % (number, slug), flush=True)
            if self.program is not None and self.program.running():
                self.quit("the program ends at the walk's end")
            return 0
        except StepFailed as failure:
            print("walk: " + str(failure), file=sys.stderr, flush=True)
            print("walk: see %s" % self.out, file=sys.stderr, flush=True)
            return 1
        finally:
            if self.program is not None:
                self.program.stop()
            if self.desktop is not None:
                self.desktop.stop()
