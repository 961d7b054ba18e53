// The test control of the stand-in: lets tests steer the demo mailbox. Not part of `window.nuvo`,
// though tests reach it through `window.nuvo.call("nuvoTest", name, args)`; Mavrel itself never
// calls it. Names are "facade.method" for facade calls, else the shim function.
"use strict";

Object.defineProperty(window, "nuvoTest", { value: Object.freeze({
    // Back to the seed, signed out, with no steered answers, delays or outage.
    reset: () => Client.reset(),
    // Adds `copies` top-level custom folders called `name`, each holding `mails` mails.
    async seedDuplicates(name, copies, mails) {
        await Client.booted;
        const state = Client.state();
        for (let copy = 0; copy < copies; copy++) {
            const elementId = Mailbox.nextId(state);
            const set = { _id: [Demo.mailSetsListId, elementId], name, folderType: "0", entries: "entries-" + elementId, parentFolder: null, color: null };
            state.folders.push(set);
            state.entries[set.entries] = [];
            for (let n = 0; n < mails; n++)
                Mailbox.createMail(state, set, { subject: name + " " + (copy + 1) + "." + (n + 1), sender: { name: "Demo", address: "demo@demo.mavrel.nl" },
                    received: Date.now() - (n + 1) * 60000, html: "<p>" + name + "</p>", list: Demo.mailListIds[1] });
        }
        await Client.commit(new Mailbox.Batch());
        return state.folders.filter(set => set.name === name).map(set => set._id);
    },
    confirmSecondFactor: () => Client.settleSecondFactor(true),
    refuseSecondFactor: () => Client.settleSecondFactor(false),
    hideNextFolder() {
        Client.control.hideNextFolder = true;
    },
    // The next call of `name` answers `value` as it is.
    answerNext(name, value) {
        const answers = Client.control.answers.get(name) || [];
        answers.push({ value });
        Client.control.answers.set(name, answers);
    },
    // The next call of `name` fails with an error of class `errorName`.
    failNext(name, errorName, message) {
        const answers = Client.control.answers.get(name) || [];
        answers.push({ error: { name: errorName, message: message || "" } });
        Client.control.answers.set(name, answers);
    },
    delay(name, milliseconds) {
        Client.control.delays.set(name, milliseconds);
    },
    setOffline(offline) {
        Client.control.offline = !!offline;
    },
    // A new mail in the folder of type `folderType` ("1" the inbox), announced live or not.
    async deliver(fields, live) {
        await Client.booted;
        const state = Client.state();
        const target = state.folders.find(set => set.folderType === (fields.folderType || "1"));
        const batch = new Mailbox.Batch();
        const mail = Mailbox.createMail(state, target, Object.assign({ sender: { name: "Sanne de Vries", address: "sanne@voorbeeld.nl" },
            subject: "Nieuwe mail", received: Date.now(), unread: true, html: "<p>Net binnen.</p>", list: Demo.mailListIds[1] }, fields), batch);
        await Client.commit(batch, live !== false);
        return mail._id;
    },
    // Posts a raw message to the bridge, e.g. {"kind": "failed", "message": "…"}.
    post: body => Client.post(body),
    // Every call received so far: [{name, args}].
    calls: () => Client.control.calls.slice(),
    clearCalls() {
        Client.control.calls.length = 0;
    },
    // For measuring the bridge: answers its argument unchanged.
    echo: value => value,
    // For measuring the bridge: the number of bytes of a "sendMail" message's files.
    fileBytes(message) {
        let total = 0;
        for (const file of message.files) {
            const base64 = file.data.$bytes;
            total += base64.length / 4 * 3 - (base64.endsWith("==") ? 2 : base64.endsWith("=") ? 1 : 0);
        }
        return total;
    },
}) });
Client.setTestControl(window.nuvoTest);
