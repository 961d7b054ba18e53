// The stand-in web client: `window.nuvo` with the worker facades and the shim functions that
// Mavrel's bridge calls, over the demo mailbox; its messages go to the "nuvo" message handler.
"use strict";

const Client = (() => {
    const undoWindowMs = 30000;
    const { typeIds, key, sameId, clone } = Mailbox;

    let state = null;
    let signedIn = false; // the worker's session lives as long as the page
    let secondFactor = null; // {resolve, reject, timer} while a challenge is pending
    // What the test control changes; see testcontrol.js.
    const control = { offline: false, answers: new Map(), delays: new Map(), calls: [], hideNextFolder: false };

    function post(body) {
        window.webkit.messageHandlers.nuvo.postMessage(body);
    }

    function log(level, text) {
        post({ kind: "log", level, text });
    }

    function emit(batch, live) {
        if (!signedIn)
            return;
        if (batch.updates.length > 0)
            post({ kind: "main", facade: "eventController", method: "onEntityUpdatesReceived",
                args: [batch.updates, "batch-" + Demo.pad(state.next++), live] });
        if (batch.countersChanged)
            post({ kind: "main", facade: "eventController", method: "onCountersUpdateReceived",
                args: [{ mailGroup: Demo.mailGroupId, counterValues: Mailbox.counterValues(state) }] });
    }

    async function commit(batch, live = true) {
        await Store.save(state);
        emit(batch, live);
    }

    function requireSignedIn() {
        if (!signedIn)
            throw new TutaError("NotAuthenticatedError", "not signed in");
    }

    function requireTypeRef(typeRef) {
        if (!typeRef || typeRef.app !== "tutanota" || typeof typeRef.typeId !== "number")
            throw new TutaError("BadRequestError", "bad type reference");
        return typeRef.typeId;
    }

    function requireIds(ids) {
        if (!Array.isArray(ids) || !ids.every(id => Array.isArray(id) && id.length === 2))
            throw new TutaError("BadRequestError", "bad id list");
        return ids;
    }

    function user() {
        return { _id: "demo-user", memberships: [{ groupType: "2", group: "demo-customer" }, { groupType: "5", group: Demo.mailGroupId }] };
    }

    function userGroupInfo() {
        return { mailAddress: state.session.address, name: "Demo" };
    }

    function waitForSecondFactor(address) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => settleSecondFactor(true), Demo.secondFactorDelayMs);
            secondFactor = { resolve, reject, timer };
            post({ kind: "main", facade: "loginListener", method: "onSecondFactorChallenge",
                args: ["demo-session", [{ type: "totp" }], address] });
        });
    }

    function settleSecondFactor(confirmed) {
        if (!secondFactor)
            return false;
        const { resolve, reject, timer } = secondFactor;
        secondFactor = null;
        clearTimeout(timer);
        if (confirmed)
            resolve();
        else
            reject(new TutaError("NotAuthenticatedError", "second factor refused"));
        return true;
    }

    const loginFacade = {
        async createSession(address, password) {
            if (typeof address !== "string" || !/^[^@\s]+@[^@\s]+$/.test(address))
                throw new TutaError("BadRequestError", "invalid mail address");
            if (password !== Demo.password)
                throw new TutaError("NotAuthenticatedError", "invalid credentials");
            if (address.toLowerCase() === Demo.secondFactorAddress)
                await waitForSecondFactor(address);
            const accessToken = "demo-" + Math.random().toString(36).slice(2);
            state.session = { accessToken, address };
            await Store.save(state);
            signedIn = true;
            post({ kind: "native", method: "credentialsStored" });
            return { user: user(), userGroupInfo: userGroupInfo(), credentials: { login: address, accessToken, userId: "demo-user", type: "internal" } };
        },
        async resumeSession(credentials) {
            if (!credentials || typeof credentials.accessToken !== "string")
                throw new TutaError("NotAuthenticatedError", "no session");
            if (!state.session || credentials.accessToken !== state.session.accessToken)
                throw new TutaError("SessionExpiredError", "session ended");
            signedIn = true;
            return { state: 0, data: { user: user(), userGroupInfo: userGroupInfo() } };
        },
        async deleteSession(accessToken) {
            if (state.session && state.session.accessToken === accessToken) {
                state.session = null;
                await Store.save(state);
            }
            return null;
        },
        async resetSession() {
            signedIn = false;
            return null;
        },
    };

    function range(items, start, count, reverse) {
        const sorted = items.filter(item => reverse ? item._id[1] < start : item._id[1] > start)
            .sort((a, b) => (a._id[1] < b._id[1] ? -1 : 1));
        if (reverse)
            sorted.reverse();
        return clone(sorted.slice(0, count));
    }

    function entriesList(listId) {
        const entries = state.entries[listId];
        if (!entries)
            throw new TutaError("NotFoundError", "list " + listId);
        return entries;
    }

    function mailsInList(listId) {
        return Object.values(state.mails).filter(mail => mail._id[0] === listId);
    }

    const restInterface = {
        async load(typeRef, id) {
            requireSignedIn();
            const typeId = requireTypeRef(typeRef);
            if (!Array.isArray(id) || id.length !== 2)
                throw new TutaError("BadRequestError", "bad id");
            if (typeId === typeIds.groupRoot && id[1] === Demo.mailGroupId)
                return { _id: Demo.mailGroupId, mailbox: Demo.mailboxId };
            if (typeId === typeIds.mailbox && id[1] === Demo.mailboxId)
                return { _id: Demo.mailboxId, mailSets: { _id: "demo-mailsetref", mailSets: Demo.mailSetsListId } };
            if (typeId === typeIds.mailSet)
                return clone(Mailbox.folder(state, id));
            if (typeId === typeIds.mailSetEntry) {
                const entry = entriesList(id[0]).find(candidate => candidate._id[1] === id[1]);
                if (entry)
                    return clone(entry);
            }
            if (typeId === typeIds.mail)
                return clone(Mailbox.mail(state, id));
            throw new TutaError("NotFoundError", "entity " + JSON.stringify(id));
        },
        async loadRange(typeRef, listId, start, count, reverse) {
            requireSignedIn();
            const typeId = requireTypeRef(typeRef);
            if (typeId === typeIds.mailSet && listId === Demo.mailSetsListId)
                return range(Mailbox.visibleFolders(state), start, count, reverse);
            if (typeId === typeIds.mailSetEntry)
                return range(entriesList(listId), start, count, reverse);
            if (typeId === typeIds.mail)
                return range(mailsInList(listId), start, count, reverse);
            throw new TutaError("NotFoundError", "list " + listId);
        },
        async loadMultiple(typeRef, listId, elementIds) {
            requireSignedIn();
            const typeId = requireTypeRef(typeRef);
            const wanted = new Set(elementIds || []);
            if (typeId === typeIds.mail)
                return clone(mailsInList(listId).filter(mail => wanted.has(mail._id[1])));
            if (typeId === typeIds.mailSetEntry)
                return clone(entriesList(listId).filter(entry => wanted.has(entry._id[1])));
            throw new TutaError("NotFoundError", "list " + listId);
        },
    };

    function details(id, withImages) {
        const started = performance.now();
        const mail = Mailbox.mail(state, id);
        const body = state.bodies[key(id)];
        const pending = !withImages && body.inline.length > 0;
        const cleaned = Sanitizer.sanitize(body.html, body.headers.join("\n"), pending ? [] : body.inline);
        const attachments = mail.attachments.map(fileId => {
            const file = state.files[key(fileId)];
            return { id: fileId, name: file.name, size: file.size, mimeType: file.mimeType };
        });
        const result = Object.assign(cleaned, {
            sentDate: clone(mail.receivedDate), to: clone(body.to), cc: clone(body.cc), replyTo: clone(body.replyTo),
            attachments, allAttachmentIds: clone(mail.attachments), preview: Sanitizer.text(body.html).slice(0, 200),
            isDraft: mail.state === "0",
        });
        if (body.inline.length > 0)
            result.imagesPending = pending;
        result.timings = { worker: performance.now() - started };
        return result;
    }

    function takeFolder(folderType) {
        const found = Mailbox.folderOfType(state, folderType);
        if (!found)
            throw new TutaError("NotFoundError", "no folder of type " + folderType);
        return found;
    }

    async function moveTo(ids, target) {
        requireSignedIn();
        const batch = new Mailbox.Batch();
        Mailbox.move(state, requireIds(ids), target, batch);
        await commit(batch);
        return null;
    }

    function recipients(list) {
        if (!Array.isArray(list) || !list.every(entry => entry && typeof entry.address === "string" && /^[^@\s]+@[^@\s]+$/.test(entry.address)))
            throw new TutaError("BadRequestError", "invalid recipient");
        return list.map(entry => ({ name: typeof entry.name === "string" ? entry.name : "", address: entry.address }));
    }

    function markAnswered(original, kind) {
        const mail = original && state.mails[key(original)];
        if (!mail)
            return;
        const replied = mail.replyType === "1" || mail.replyType === "3" || kind === "reply";
        const forwarded = mail.replyType === "2" || mail.replyType === "3" || kind === "forward";
        mail.replyType = replied && forwarded ? "3" : replied ? "1" : forwarded ? "2" : "0";
    }

    // Moves due scheduled mails to "sent"; runs at start-up and when a send time comes.
    async function sendDue() {
        const batch = new Mailbox.Batch();
        for (const [jobKey, job] of Object.entries(state.sendJobs)) {
            if (job.sendAt && job.sendAt <= Date.now() && state.mails[key(job.draftId)]) {
                Mailbox.move(state, [job.draftId], takeFolder("2"), batch);
                delete state.sendJobs[jobKey];
            }
        }
        if (batch.updates.length > 0)
            await commit(batch);
    }

    // A timer may fire a little before a send time with a fraction of a millisecond (its delay
    // is whole milliseconds, the clock too), so it waits again until the time has really come.
    function scheduleSend(sendAt) {
        setTimeout(() => {
            if (Date.now() < sendAt)
                scheduleSend(sendAt);
            else
                sendDue().catch(error => log("error", "scheduled send failed: " + error));
        }, Math.max(0, Math.ceil(sendAt - Date.now())));
    }

    const shim = {
        async mailDetails(id, images) {
            requireSignedIn();
            return details(id, !!images);
        },
        async mailImages(id) {
            requireSignedIn();
            const full = details(id, true);
            return { html: full.html, htmlWithoutTrackers: full.htmlWithoutTrackers };
        },
        async mailInfo(id) {
            requireSignedIn();
            const mail = Mailbox.mail(state, id);
            return { messageId: mail.messageId, sets: Mailbox.foldersHolding(state, id), mail: clone(mail) };
        },
        async prepareAttachments(id) {
            requireSignedIn();
            Mailbox.mail(state, id);
            return null;
        },
        async downloadAttachment(fileId) {
            requireSignedIn();
            const file = Array.isArray(fileId) && state.files[key(fileId)];
            if (!file)
                throw new TutaError("NotFoundError", "file " + JSON.stringify(fileId));
            return { $bytes: file.base64 };
        },
        async markRead(ids, unread) {
            requireSignedIn();
            const batch = new Mailbox.Batch();
            Mailbox.setUnread(state, requireIds(ids), !!unread, batch);
            await commit(batch);
            return null;
        },
        async trash(ids) {
            return moveTo(ids, takeFolder("3"));
        },
        async archive(ids) {
            return moveTo(ids, takeFolder("4"));
        },
        async move(ids, folderId) {
            return moveTo(ids, Mailbox.folder(state, folderId));
        },
        async deleteFinally(ids, folderId) {
            requireSignedIn();
            const source = Mailbox.folder(state, folderId);
            const batch = new Mailbox.Batch();
            for (const id of requireIds(ids)) {
                if (!Mailbox.foldersHolding(state, id).some(set => sameId(set, source._id)))
                    throw new TutaError("BadRequestError", "mail is not in the folder");
            }
            Mailbox.remove(state, ids, batch);
            await commit(batch);
            return null;
        },
        async sendMail(message) {
            requireSignedIn();
            if (!message || message.sender !== state.session.address)
                throw new TutaError("BadRequestError", "unknown sender");
            const to = recipients(message.to), cc = recipients(message.cc), bcc = recipients(message.bcc);
            if (to.length + cc.length + bcc.length === 0)
                throw new TutaError("BadRequestError", "no recipients");
            const files = (message.files || []).map(file => ({ name: String(file.name), mimeType: String(file.mimeType), base64: file.data.$bytes }));
            for (const fileId of message.forwardAttachments || []) {
                const file = state.files[key(fileId)];
                if (file)
                    files.push({ name: file.name, mimeType: file.mimeType, base64: file.base64 });
            }
            const sendAt = typeof message.sendAt === "number" ? message.sendAt : null;
            const batch = new Mailbox.Batch();
            const mail = Mailbox.createMail(state, takeFolder(sendAt ? "10" : "2"), {
                subject: String(message.subject || ""), sender: { name: message.senderName || "", address: message.sender },
                received: Date.now(), unread: false, html: String(message.bodyHtml || ""), to, cc, attachments: files, sendAt,
            }, batch);
            markAnswered(message.original, message.kind);
            const sendJob = [Demo.sendJobListId, Mailbox.nextId(state)];
            state.sendJobs[key(sendJob)] = { draftId: mail._id, sendAt, undoUntil: sendAt ? null : Date.now() + undoWindowMs };
            await commit(batch);
            if (sendAt)
                scheduleSend(sendAt);
            return { draftId: mail._id, sendJob };
        },
        async undoSend(draftId, sendJob) {
            requireSignedIn();
            const job = Array.isArray(sendJob) && state.sendJobs[key(sendJob)];
            if (!job || !sameId(job.draftId, draftId))
                throw new TutaError("NotFoundError", "send job");
            if (job.undoUntil && job.undoUntil < Date.now())
                throw new TutaError("BadRequestError", "mail already sent");
            delete state.sendJobs[key(sendJob)];
            const batch = new Mailbox.Batch();
            Mailbox.move(state, [draftId], takeFolder("6"), batch);
            state.mails[key(draftId)].state = "0";
            await commit(batch);
            return null;
        },
        async unsubscribe(id, url) {
            requireSignedIn();
            Mailbox.mail(state, id);
            if (typeof url !== "string" || !/^(https?|mailto):/i.test(url))
                throw new TutaError("BadRequestError", "bad unsubscribe target");
            state.bodies[key(id)].unsubscribed = url;
            await Store.save(state);
            return null;
        },
        async createFolder(name, mailGroupId) {
            requireSignedIn();
            if (mailGroupId !== Demo.mailGroupId)
                throw new TutaError("NotAuthorizedError", "unknown mail group");
            if (typeof name !== "string" || name.trim() === "")
                throw new TutaError("BadRequestError", "empty folder name");
            const elementId = Mailbox.nextId(state);
            const set = { _id: [Demo.mailSetsListId, elementId], name, folderType: "0", entries: "entries-" + elementId,
                parentFolder: null, color: null };
            state.folders.push(set);
            state.entries[set.entries] = [];
            if (control.hideNextFolder) {
                control.hideNextFolder = false;
                state.hiddenFolders.push(elementId);
            }
            const batch = new Mailbox.Batch();
            batch.add(typeIds.mailSet, set._id, "0");
            await commit(batch);
            return null;
        },
        async deleteFolder(folderId) {
            requireSignedIn();
            const set = Mailbox.folder(state, folderId);
            if (set.folderType !== "0")
                throw new TutaError("BadRequestError", "not a custom folder");
            const batch = new Mailbox.Batch();
            Mailbox.move(state, state.entries[set.entries].map(entry => entry.mail), takeFolder("3"), batch);
            state.folders = state.folders.filter(candidate => candidate !== set);
            delete state.entries[set.entries];
            batch.add(typeIds.mailSet, set._id, "2");
            await commit(batch);
            return null;
        },
        async search(query, max) {
            requireSignedIn();
            const words = String(query || "").toLowerCase().split(/\s+/).filter(word => word);
            const found = Object.values(state.mails).filter(mail => {
                if (mail.receivedDate.$date < state.indexedSince)
                    return false;
                const text = [mail.subject, mail.sender.name, mail.sender.address, Sanitizer.text(state.bodies[key(mail._id)].html)].join(" ").toLowerCase();
                return words.every(word => text.includes(word));
            }).sort((a, b) => b.receivedDate.$date - a.receivedDate.$date);
            return { mails: clone(found.slice(0, Math.max(0, Number(max) || 0))), indexedSince: state.indexedSince };
        },
        async extendIndex(milliseconds) {
            requireSignedIn();
            if (typeof milliseconds !== "number")
                throw new TutaError("BadRequestError", "bad date");
            state.indexedSince = Math.min(state.indexedSince, milliseconds);
            await Store.save(state);
            return null;
        },
        async sanitizeMail(html, headerText, images) {
            return Sanitizer.sanitize(html, headerText, images);
        },
    };

    const facades = { loginFacade, restInterface };

    const booted = (async () => {
        await Store.open();
        state = await Store.load();
        if (!state) {
            state = Demo.seed(Date.now());
            await Store.save(state);
        }
        await sendDue();
        for (const job of Object.values(state.sendJobs)) {
            if (job.sendAt)
                scheduleSend(job.sendAt);
        }
    })();

    const sleep = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

    async function dispatch(name, handler, args) {
        control.calls.push({ name, args: clone(args === undefined ? [] : args) });
        await booted;
        const delay = control.delays.get(name);
        if (delay !== undefined) {
            control.delays.delete(name);
            await sleep(delay);
        }
        const answers = control.answers.get(name);
        if (answers && answers.length > 0) {
            const answer = answers.shift();
            if (answer.error)
                throw new TutaError(answer.error.name, answer.error.message);
            return answer.value;
        }
        if (control.offline)
            throw new TutaError("ConnectionError", "no connection");
        if (!handler)
            throw new TutaError("ProgrammingError", "unknown function " + name);
        return await handler(...(Array.isArray(args) ? args : []));
    }

    // The test control (testcontrol.js) answers facade "nuvoTest" itself, so tests can await its
    // functions through the bridge; those calls bypass the call log and the steered answers.
    let testControl = null;

    const nuvo = {
        call(facade, method, args) {
            if (facade === "nuvoTest" && testControl && Object.prototype.hasOwnProperty.call(testControl, method))
                return (async () => await testControl[method](...(Array.isArray(args) ? args : [])))();
            const owner = Object.prototype.hasOwnProperty.call(facades, facade) ? facades[facade] : null;
            const handler = owner && Object.prototype.hasOwnProperty.call(owner, method) ? owner[method] : null;
            return dispatch(facade + "." + method, handler, args);
        },
    };
    for (const name of Object.keys(shim))
        nuvo[name] = (...args) => dispatch(name, shim[name], args);
    Object.defineProperty(window, "nuvo", { value: Object.freeze(nuvo) });

    booted.then(() => {
        log("info", "demo mailbox loaded");
        post({ kind: "ready", version: Demo.version });
    }, error => post({ kind: "failed", message: String(error) }));

    // For the test control only.
    return {
        control, booted, post, commit, settleSecondFactor,
        state: () => state,
        setTestControl: controls => {
            testControl = controls;
        },
        reset: async () => {
            state = Demo.seed(Date.now());
            signedIn = false;
            Object.assign(control, { offline: false, hideNextFolder: false });
            control.answers.clear();
            control.delays.clear();
            await Store.save(state);
        },
    };
})();
