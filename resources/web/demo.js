// The demo mailbox of the stand-in web client: its sign-in constants and its seed.
"use strict";

const Demo = (() => {
    // Any address signs in with this password; see README.md.
    const password = "mavrel-demo";
    // This address asks for a second factor first, which confirms itself after 3 seconds.
    const secondFactorAddress = "tweestaps@demo.mavrel.nl";
    const secondFactorDelayMs = 3000;
    const version = "0.1.0-stand-in";

    const mailGroupId = "demo-mailgroup";
    const mailboxId = "demo-mailbox";
    const mailSetsListId = "demo-mailsets";
    const mailListIds = ["demo-mails-a", "demo-mails-b"];
    const fileListId = "demo-files";
    const sendJobListId = "demo-sendjobs";

    const orange = "iVBORw0KGgoAAAANSUhEUgAAABgAAAAYCAIAAABvFaqvAAAAH0lEQVR4nGN4kKVNFcQwatCoQaMGjRo0atCoQQNvEAAVfkduKZ0OmgAAAABJRU5ErkJggg==";
    const blue = "iVBORw0KGgoAAAANSUhEUgAAABgAAAAYCAIAAABvFaqvAAAAH0lEQVR4nGPQznpAFcQwatCoQaMGjRo0atCoQQNvEADmwkdu0XIV5gAAAABJRU5ErkJggg==";

    const people = [
        ["Sanne de Vries", "sanne@voorbeeld.nl"], ["Jeroen Bakker", "jeroen.bakker@voorbeeld.nl"],
        ["Fatima El Amrani", "fatima@werk.example.nl"], ["Pieter Jansen", "pieter@jansen.example.nl"],
        ["Gemeente Utrecht", "noreply@gemeente.example.nl"], ["Lotte Visser", "lotte.visser@voorbeeld.nl"],
        ["Bram Mulder", "bram@fietsclub.example.nl"], ["Anouk Smit", "anouk@studio.example.nl"],
    ];
    const subjects = [
        "Afspraak volgende week", "Notulen van het overleg", "Foto's van het weekend", "Factuur maart",
        "Vraag over het project", "Verjaardag oma", "Planning sprint", "Je bestelling is onderweg",
        "Borrel vrijdag?", "Offerte dakkapel", "Herinnering: tandarts", "Nieuwe versie van het rapport",
    ];
    const lines = [
        "Hoi, zullen we dinsdag om tien uur afspreken?",
        "In de bijlage vind je de stukken voor morgen.",
        "Dank je wel voor je snelle reactie!",
        "Kun je even laten weten of dit zo goed is?",
        "Groetjes en tot snel.",
    ];

    const newsletters = [
        { name: "Fietsbond Nieuws", address: "nieuws@fietsbond.example.nl", post: true },
        { name: "Boekhandel De Vries", address: "info@boekhandel.example.nl", post: false },
        { name: "Weekblad Tech", address: "redactie@weekbladtech.example.nl", post: true },
    ];

    function pad(number) {
        return String(number).padStart(12, "0");
    }

    // A state in which every id is handed out by one counter, so ids sort as text in creation order.
    function seed(now) {
        const state = {
            next: 1, session: null, folders: [], entries: {}, mails: {}, bodies: {}, files: {}, sendJobs: {},
            indexedSince: now - 30 * 86400000, hiddenFolders: [],
        };
        const id = () => pad(state.next++);
        const folder = (name, folderType, parent) => {
            const elementId = id();
            const set = { _id: [mailSetsListId, elementId], name, folderType, entries: "entries-" + elementId,
                parentFolder: parent || null, color: null };
            state.folders.push(set);
            state.entries[set.entries] = [];
            return set;
        };
        const inbox = folder("Inbox", "1");
        const sent = folder("Sent", "2");
        const trash = folder("Trash", "3");
        const archive = folder("Archive", "4");
        const spam = folder("Spam", "5");
        const drafts = folder("Drafts", "6");
        const scheduled = folder("Scheduled", "10");
        const feed = folder("Nieuwsbrieven", "0");
        const projects = folder("Projecten", "0");
        folder("2026", "0", projects._id);

        const planned = [];
        const add = (target, mail) => planned.push({ target, mail });
        for (let i = 0; i < 62; i++) {
            const [name, address] = people[i % people.length];
            const mail = {
                subject: subjects[i % subjects.length] + (i >= subjects.length ? " (" + Math.floor(i / subjects.length) + ")" : ""),
                sender: { name, address }, received: now - (i + 1) * 3 * 3600000, unread: i % 3 === 0,
                html: "<p>" + lines[i % lines.length] + "</p><p>" + lines[(i + 2) % lines.length] + "</p>",
                list: mailListIds[i < 31 ? 0 : 1],
            };
            if (i === 1)
                mail.attachments = [{ name: "notulen.txt", mimeType: "text/plain", base64: btoa("Notulen van het overleg\nAanwezig: iedereen\n") }];
            if (i === 2) {
                mail.html = '<p>Kijk eens wat een kleuren!</p><p><img src="cid:oranje@demo"> <img src="cid:blauw@demo"></p>';
                mail.inline = [{ cid: "oranje@demo", mimeType: "image/png", base64: orange }, { cid: "blauw@demo", mimeType: "image/png", base64: blue }];
                mail.attachments = [{ name: "weekend.png", mimeType: "image/png", base64: orange }];
            }
            if (i === 4)
                mail.html += '<p><img src="https://beelden.example.nl/kaart.png" width="300"></p>';
            add(inbox, mail);
        }
        newsletters.forEach((letter, n) => {
            const unsubscribe = "https://" + letter.address.split("@")[1] + "/afmelden?lid=" + (n + 1);
            const headers = ["From: " + letter.name + " <" + letter.address + ">", "List-Unsubscribe: <" + unsubscribe + ">, <mailto:afmelden@" + letter.address.split("@")[1] + ">"];
            if (letter.post)
                headers.push("List-Unsubscribe-Post: List-Unsubscribe=One-Click");
            const html = "<h1>" + letter.name + "</h1><p>Het laatste nieuws van deze week.</p>"
                + '<p><a href="https://' + letter.address.split("@")[1] + '/artikel?utm_source=nieuwsbrief&utm_medium=mail&id=' + n + '">Lees verder</a></p>'
                + '<img src="https://track.example.nl/open.gif?u=' + n + '" width="1" height="1">'
                + '<p><a href="' + unsubscribe + '">Afmelden</a></p>';
            for (let copy = 0; copy < 2; copy++)
                add(copy === 0 ? inbox : feed, { subject: letter.name + " – editie " + (copy + 1), sender: { name: letter.name, address: letter.address },
                    received: now - (n * 2 + copy + 1) * 5 * 3600000 - 1800000, unread: copy === 0, html, headers, newsletter: true, list: mailListIds[1] });
        });
        for (let i = 0; i < 5; i++)
            add(sent, { subject: "Re: " + subjects[i], sender: { name: "Demo", address: "demo@demo.mavrel.nl" }, received: now - (i + 1) * 7 * 3600000,
                unread: false, html: "<p>" + lines[(i + 1) % lines.length] + "</p>", list: mailListIds[0], replyType: "1" });
        for (let i = 0; i < 3; i++)
            add(trash, { subject: "Oude mail " + (i + 1), sender: { name: people[i][0], address: people[i][1] }, received: now - (i + 20) * 86400000,
                unread: false, html: "<p>Deze mail mag weg.</p>", list: mailListIds[0] });
        for (let i = 0; i < 4; i++)
            add(archive, { subject: "Jaaroverzicht " + (2022 + i), sender: { name: people[i + 2][0], address: people[i + 2][1] }, received: now - (i + 40) * 86400000,
                unread: false, html: "<p>Bewaard voor later.</p>", list: mailListIds[0] });
        for (let i = 0; i < 2; i++)
            add(spam, { subject: "U heeft een prijs gewonnen!!! " + (i + 1), sender: { name: "Prijzenbureau", address: "winnaar@spam.example.com" },
                received: now - (i + 2) * 86400000, unread: true, html: '<p>Klik <a href="http://spam.example.com/?utm_campaign=x">hier</a>.</p>', list: mailListIds[0] });
        add(drafts, { subject: "Concept: uitnodiging", sender: { name: "Demo", address: "demo@demo.mavrel.nl" }, received: now - 2 * 3600000,
            unread: false, html: "<p>Beste allemaal,</p>", list: mailListIds[0], draft: true });
        add(scheduled, { subject: "Gepland: verjaardagswens", sender: { name: "Demo", address: "demo@demo.mavrel.nl" }, received: now - 3600000,
            unread: false, html: "<p>Gefeliciteerd!</p>", list: mailListIds[0], sendAt: now + 7 * 86400000 });
        add(projects, { subject: "Projectplan", sender: { name: people[2][0], address: people[2][1] }, received: now - 10 * 86400000,
            unread: false, html: "<p>Het plan staat in de bijlage.</p>", list: mailListIds[0],
            attachments: [{ name: "plan.txt", mimeType: "text/plain", base64: btoa("Stap 1: beginnen.\n") }] });

        // Oldest first, so entry ids follow the received dates.
        planned.sort((a, b) => a.mail.received - b.mail.received);
        for (const { target, mail } of planned)
            Mailbox.createMail(state, target, mail);
        return state;
    }

    return { password, secondFactorAddress, secondFactorDelayMs, version, mailGroupId, mailboxId, mailSetsListId, mailListIds,
        fileListId, sendJobListId, pad, seed };
})();
