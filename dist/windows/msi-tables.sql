-- SPDX-License-Identifier: Apache-2.0
-- What the installer needs beyond what wixl writes, one statement a line, run by msibuild on the
-- package that wixl made (scripts/package-windows).

-- The install folder at the end of the system's PATH, taken out again at the uninstall: a console
-- finds twinfeed (twinfeed.com) and twinfeed-qm there.
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('Path', '=-*Path', '[~];[INSTALLDIR]', 'OnPath')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
-- ADD_TO_PATH=0 leaves that out.
CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` INT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)
INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('OnPath', 0, 'ADD_TO_PATH="0"')
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;ADD_TO_PATH' WHERE `Property` = 'SecureCustomProperties'
-- A plain shortcut to the program: wixl writes an advertised one.
UPDATE `Shortcut` SET `Target` = '[#TwinfeedExe]' WHERE `Shortcut` = 'StartMenuShortcut'
-- An upgrade installs this version before it removes the older one (wixl's own place for it
-- varies): the files and the PATH entry, components that both versions share, stay, and the older
-- version's uninstall leaves the service alone.
UPDATE `InstallExecuteSequence` SET `Sequence` = 6601 WHERE `Action` = 'RemoveExistingProducts'
