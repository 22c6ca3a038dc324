-- Users and rights of a new security database, run once when the file is
-- built (after the catalogues and the initial administrator from the
-- configuration). Secrets are SHA-512 crypt hashes, never clear text.
--
-- "anonymous" is the name the PC program uses before a login, with an
-- empty secret: its row holds the hash of the empty secret, and it may run
-- only what the PC sends without a login, on every capability (identifier 1):
-- request_capability (3), get_data (8), release_resource (14), get_time (15),
-- get_device_info (17), get_binary_data (28), get_user_list (30).
BEGIN TRANSACTION;
INSERT INTO User(Name, Secret, Description) VALUES('anonymous', '$6$H0yu94YZr3pA8pP7$OMtfylj1ZPTFAhg0hniAYqcY6ysuvaw4yFOGXsofosho3JT6lRdQxvj0KqXORw0obTDj9bLaQqRuNsEnuRh0I0', 'Not logged in');
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=3));
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=8));
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=14));
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=15));
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=17));
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=28));
INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name='anonymous'), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=30));
COMMIT;
